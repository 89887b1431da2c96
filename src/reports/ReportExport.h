#pragma once

#include "ReportPages.h"

#include <QCoreApplication>
#include <QString>

// The rendered pages as documents without a printer: HTML keeps every page and position, plain
// text the lines and columns of every page. CSV (";" between fields) and the .xlsx workbook are
// the report's data: each printed field once per row, typed (numbers as numbers, dates as dates,
// codes as text), headers once, page headers and footers left out. Each writer replaces the
// file only when the whole of it was written.
class ReportExport
{
    Q_DECLARE_TR_FUNCTIONS(ReportExport)
public:
    static QString html(const ReportPages &pages, const QString &title);
    static QString csv(const ReportPages &pages);
    static QString text(const ReportPages &pages);

    static bool writeHtml(const ReportPages &pages, const QString &title, const QString &fileName, QString *error);
    // UTF-8 with a byte order mark, so a spreadsheet program reads the Chinese text right.
    static bool writeCsv(const ReportPages &pages, const QString &fileName, QString *error);
    static bool writeText(const ReportPages &pages, const QString &fileName, QString *error);
    static bool writeXlsx(const ReportPages &pages, const QString &title, const QString &fileName, QString *error);

private:
    static bool writeFile(const QString &fileName, const QByteArray &data, QString *error);
};
