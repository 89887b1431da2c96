#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// Reads and writes report templates as JSON: keys in a fixed (sorted) order, lengths in
// millimetres rounded to 0.01, defaults written out, so two saves of one template are identical
// and a change shows as a small diff.
class TemplateJson
{
    Q_DECLARE_TR_FUNCTIONS(TemplateJson)
public:
    // Limits of what is read: a template file, its pictures' pixels (each, and all together), the
    // paper's length in millimetres.
    static constexpr qint64 MaxFileSize = qint64(16) << 20;
    static constexpr qint64 MaxPicturePixels = 25'000'000;
    static constexpr qint64 MaxTemplatePixels = 40'000'000;
    static constexpr double MaxPaperLength = 5000;

    static QByteArray toJson(const ReportTemplate &report);
    // False with a reason in Chinese when the text is not a template; `report` is then untouched.
    static bool fromJson(const QByteArray &json, ReportTemplate &report, QString *error);

    // A missing file is no error: `report` becomes an empty template without a file name. A file
    // that cannot be read, is no regular file, is over MaxFileSize or is not a template gives
    // false, a reason and an empty template. Pictures over the pixel budget are left out and
    // noted in `report.loadNotes`.
    static bool load(const QString &fileName, ReportTemplate &report, QString *error);
    // Writes through a temporary file and a rename, so a failed save leaves the old file whole.
    static bool save(const ReportTemplate &report, const QString &fileName, QString *error);
};
