#pragma once

#include "ReportPages.h"

#include <QCoreApplication>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;
struct PageSetup;

// The rendered pages on paper, in a PDF and as pictures. Each writes its file only when all of it
// could be written, and says why not in Chinese otherwise.
class ReportOutput
{
    Q_DECLARE_TR_FUNCTIONS(ReportOutput)
public:
    // A PDF of the pages, fonts embedded (text can be copied out of it).
    static bool writePdf(const ReportPages &pages, const QString &fileName, const QString &title, QString *error);
    // One PNG per page: fileName itself for one page, else "name-1.png", "name-2.png" ...
    static bool writePng(const ReportPages &pages, const QString &fileName, int dpi, QStringList *written,
                         QString *error);
    // Prints pages from..to (1-based, inclusive; 0 means all) on a printer set up by the caller.
    static bool print(const ReportPages &pages, QPrinter &printer, QString *error, int from = 0, int to = 0);

    // The system's page setup dialog over `page`; false when cancelled (the page left as it was).
    static bool choosePageSetup(PageSetup &page, QWidget *owner);

    // The same from pages read one at a time (a long list's PageStore), with progress after each
    // page: false from `progress` cancels; a cancelled PDF leaves no file, a cancelled print job
    // is aborted and a printer's output file removed ("已取消"); a printer that cannot abort a
    // begun job is named in the error with the pages it got.
    using PageReader = std::function<ReportPage(int page)>;
    using Progress = std::function<bool(int done, int total)>;
    static bool writePdf(int pageCount, const PageReader &page, const QString &fileName, const QString &title,
                         const Progress &progress, QString *error);
    static bool print(int pageCount, const PageReader &page, QPrinter &printer, QString *error, int from, int to,
                      const Progress &progress);

    static constexpr int PdfResolution = 1200;
};
