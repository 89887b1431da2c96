/*
 * Maps band types to their saved names and back, finds and edits template objects and bands by
 * name without regard to case, and converts page setups to and from QPageLayout. Every lookup
 * scans bands and objects in order and returns the first match.
 */
#include "ReportTemplate.h"

#include <array>
#include <utility>

namespace {

// One table serves both directions, so a name from bandTypeName always reads back as the same
// type.
constexpr std::array<std::pair<BandType, const char *>, 10> BandNames {{
    {BandType::ReportHeader, "reportHeader"},
    {BandType::PageHeader, "pageHeader"},
    {BandType::Header, "header"},
    {BandType::GroupHeader, "groupHeader"},
    {BandType::MasterData, "masterData"},
    {BandType::DetailData, "detailData"},
    {BandType::GroupFooter, "groupFooter"},
    {BandType::Footer, "footer"},
    {BandType::PageFooter, "pageFooter"},
    {BandType::ReportFooter, "reportFooter"},
}};

} // namespace

QString bandTypeName(BandType type)
{
    for (const auto &[value, name] : BandNames)
        if (value == type)
            return QLatin1String(name);
    // An empty string is returned for a type that is not in the table.
    return {};
}

// An unknown name sets *ok to false when ok is given and falls back to MasterData, so callers must
// check ok to tell a real MasterData apart.
BandType bandTypeFromName(const QString &name, bool *ok)
{
    for (const auto &[value, text] : BandNames) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return value;
        }
    }
    if (ok)
        *ok = false;
    return BandType::MasterData;
}

// Every text object with that name is changed, not just the first one.
bool ReportTemplate::setMemoText(const QString &name, const QString &text)
{
    bool found = false;
    for (Band &band : bands) {
        for (ReportObject &object : band.objects) {
            if (object.kind == ObjectKind::Text && object.name.compare(name, Qt::CaseInsensitive) == 0) {
                // The program's text is shown as it is, brackets included.
                object.text = QString(text).replace(u'[', QStringLiteral("[["));
                found = true;
            }
        }
    }
    return found;
}

// Returns the first object of that name, of any kind, in band order.
const ReportObject *ReportTemplate::findObject(const QString &name) const
{
    for (const Band &band : bands)
        for (const ReportObject &object : band.objects)
            if (object.name.compare(name, Qt::CaseInsensitive) == 0)
                return &object;
    return nullptr;
}

Band *ReportTemplate::findBand(const QString &name)
{
    for (Band &band : bands)
        if (band.name.compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    return nullptr;
}

const Band *ReportTemplate::findBand(const QString &name) const
{
    // The const overload reuses the non-const search, which changes nothing.
    return const_cast<ReportTemplate *>(this)->findBand(name);
}

QPageLayout PageSetup::pageLayout() const
{
    // Width and height stay the portrait sides; the orientation turns them.
    return QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), QPageLayout::Millimeter);
}

PageSetup PageSetup::fromPageLayout(const QPageLayout &layout)
{
    PageSetup page;
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    // The smaller side becomes the width and the larger the height, whatever order the layout
    // reports them in. A 297 by 210 size gives width 210 and height 297, and the orientation is
    // kept in `landscape`.
    page.width = std::min(size.width(), size.height());
    page.height = std::max(size.width(), size.height());
    page.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    page.leftMargin = margins.left();
    page.topMargin = margins.top();
    page.rightMargin = margins.right();
    page.bottomMargin = margins.bottom();
    return page;
}
