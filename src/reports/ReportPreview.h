#pragma once

#include "widgets/PagePreview.h"

#include <QMap>

#include <atomic>
#include <functional>
#include <memory>

class QListWidget;
class QLabel;
class QMenu;
class QPushButton;
class QThread;
class QTimer;
class PageStore;
class Report;
struct PageSetup;

// The preview of a report (objectName frmReportPreview): the shared preview's pages, printing and
// zoom, plus the exports (PDF, PNG, HTML, CSV, Excel, text) and the page setup of the report.
// When the render met broken expressions the list of them shows under the page; nothing
// interrupts the user with a message about them. Lays the report out when it is made, on a thread
// beside the window: a quick report is there when the window shows, a slow one shows what it has
// while the window stays usable.
class ReportPreview : public PagePreview
{
    Q_OBJECT
public:
    ReportPreview(Report &report, AppContext &context, QWidget *parent = nullptr);
    ~ReportPreview() override;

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

    // The report is laid out beside the window: the pages show as they come and the page count
    // grows until it is done. Whether that is still going on; stopLayout() ends it with the pages
    // made so far (停止排版 of a whole list), cancelLayout() ends it and closes the window without
    // showing any (取消 of any other report, which keeps to its time limit).
    bool isLayingOut() const { return m_layout != nullptr; }
    void stopLayout();
    void cancelLayout();

    // How long the window waits for the layout before it shows what it has: a whole list once its
    // first page is there, any other report when it is done, both at most LayoutWaitMs.
    static constexpr int FirstPageWaitMs = 250;
    static constexpr int LayoutWaitMs = 1500;

signals:
    void layoutFinished();

public:
    void done(int result) override;

protected:
    bool printPages(QPrinter &printer, int from, int to, QString *error) override;

private:
    void startLayout();
    void showLayoutProgress();
    void endLayout();
    void showErrors();
    void pageSetup();
    QString documentTitle() const;

    Report &m_report;
    QLabel *m_errorCaption = nullptr;
    QListWidget *m_errors = nullptr;
    QMenu *m_exportMenu = nullptr;
    PageSetupChooser m_choosePageSetup;
    QMap<Format, QAction *> m_exportActions;
    std::shared_ptr<PageStore> m_store;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QThread *m_layout = nullptr;
    quint64 m_layoutGeneration = 0;
    QTimer *m_layoutTimer = nullptr;
    QLabel *m_layoutStatus = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_wholeList = false;
};
