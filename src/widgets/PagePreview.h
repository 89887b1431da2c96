#pragma once

#include <QDialog>

#include <functional>

class AppContext;
class PagedDocument;
class PageView;
class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QVBoxLayout;

// The print preview every printout shares: a tool bar with first/prior/next/last page, the page
// number, the zoom (100 % at start), print through the system's printer dialog, page setup; the
// page below. Those who use it add their own commands (exports) to toolBar() and widgets under
// the page with addBottomWidget(). Shown modally by the caller.
class PagePreview : public QDialog
{
    Q_OBJECT
public:
    PagePreview(const PagedDocument &document, AppContext &context, QWidget *parent = nullptr);

    QToolBar *toolBar() const { return m_toolBar; }
    void addBottomWidget(QWidget *widget);

    // After the document's pages changed (a new page setup): keeps the page if it still exists.
    void documentChanged();
    int currentPage() const; // 0-based
    void setCurrentPage(int page);
    double zoom() const;
    void setZoom(double zoom);

    // Asks for the printer and its settings; the system's print dialog unless replaced (tests).
    using PrinterChooser = std::function<bool(QPrinter &printer, QWidget *parent)>;
    void setPrinterChooser(PrinterChooser chooser) { m_choosePrinter = std::move(chooser); }
    // Page setup: the command is enabled only when the owner handles it (pageSetupRequested).
    void setPageSetupEnabled(bool enabled);
    // Printing waits while the pages are still being made.
    void setPrintAllowed(bool allowed);

signals:
    void pageSetupRequested();

protected:
    AppContext &context() const { return m_context; }
    // Prints pages from..to (1-based); false with the reason. Painting through the document
    // unless a user of the preview prints its own way.
    virtual bool printPages(QPrinter &printer, int from, int to, QString *error);
    void showEvent(QShowEvent *event) override;

private:
    void print();
    // Wide enough for the page at the current zoom and no larger than the screen.
    void fitPageAndScreen();
    void updatePageControls();
    void applyZoomChoice();

    const PagedDocument &m_document;
    AppContext &m_context;
    QToolBar *m_toolBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QAction *m_first = nullptr;
    QAction *m_prior = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QAction *m_print = nullptr;
    QAction *m_pageSetup = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    PrinterChooser m_choosePrinter;
    bool m_fitted = false;
    bool m_printAllowed = true;
};
