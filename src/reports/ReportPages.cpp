/*
 * Finds the texts of a rendered report's text primitives, on one page or on every page for one
 * template object, in the order they were placed, skipping every other kind of primitive.
 */
#include "ReportPages.h"

QStringList ReportPages::texts(int page) const
{
    QStringList result;
    // A negative page or one past the last gives an empty list.
    if (page < 0 || page >= pages.size())
        return result;
    for (const Primitive &primitive : pages.at(page).primitives)
        if (primitive.kind == Primitive::Text)
            result.append(primitive.text);
    return result;
}

QStringList ReportPages::textsOf(const QString &objectName) const
{
    QStringList result;
    for (const ReportPage &page : pages)
        for (const Primitive &primitive : page.primitives)
            if (primitive.kind == Primitive::Text && primitive.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
                result.append(primitive.text);
    return result;
}
