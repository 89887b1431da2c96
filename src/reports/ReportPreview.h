#pragma once

#include "widgets/PagePreview.h"

#include <functional>

class QListWidget;
class QLabel;
class QMenu;
class Report;
struct PageSetup;

// The preview of a report (objectName frmReportPreview): the shared preview's pages, printing and
// zoom, plus the exports (PDF, PNG, HTML, CSV, Excel, text) and the page setup of the report.
// When the render met broken expressions the list of them shows under the page; nothing
// interrupts the user with a message about them. Renders the report when it is made.
class ReportPreview : public PagePreview
{
    Q_OBJECT
public:
    ReportPreview(Report &report, AppContext &context, QWidget *parent = nullptr);

    const Report &report() const { return m_report; }

    enum class Format { Pdf, Png, Html, Csv, Xlsx, Text };
    // Asks for a file (through the prompter) and writes the report to it; a failure is shown in
    // Chinese. False when nothing was written.
    bool exportTo(Format format);

    // Asks for paper, orientation and margins; the system's page setup dialog unless replaced.
    using PageSetupChooser = std::function<bool(PageSetup &page, QWidget *parent)>;
    void setPageSetupChooser(PageSetupChooser chooser) { m_choosePageSetup = std::move(chooser); }
    // Lays the report out again on another page setup.
    void applyPageSetup(const PageSetup &page);

protected:
    bool printPages(QPrinter &printer, int from, int to, QString *error) override;

private:
    void showErrors();
    void pageSetup();
    QString documentTitle() const;

    Report &m_report;
    QLabel *m_errorCaption = nullptr;
    QListWidget *m_errors = nullptr;
    QMenu *m_exportMenu = nullptr;
    PageSetupChooser m_choosePageSetup;
};
