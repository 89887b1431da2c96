#pragma once

#include "PagePreview.h"

#include <QPageLayout>

#include <functional>
#include <memory>

class AppContext;
class GridDocument;
class GridSource;
class QWidget;

// The print preview of a grid (caption "打印预览"): the shared page preview over the grid's
// printout on A4 portrait, with page setup and "导出PDF" (objectName actExportPdf) on its tool bar.
// The source and the context must outlive it.
class GridPreview : public PagePreview
{
    Q_OBJECT
public:
    GridPreview(std::unique_ptr<GridDocument> document, AppContext &context, QWidget *parent = nullptr);
    ~GridPreview() override;

    const GridDocument &document() const { return *m_document; }
    QPageLayout pageLayout() const;
    // Paginates the grid again on another paper, orientation or margins.
    void setPageLayout(const QPageLayout &pageLayout);

    // Asks for the page layout; the system's page setup dialog unless replaced (tests).
    using PageLayoutChooser = std::function<bool(QPageLayout &pageLayout, QWidget *parent)>;
    void setPageLayoutChooser(PageLayoutChooser chooser) { m_chooseLayout = std::move(chooser); }

    void exportPdf();

private:
    void rebuild();

    std::unique_ptr<GridDocument> m_document;
    PageLayoutChooser m_chooseLayout;
};

// The preview of a grid, built without being shown, so a test can drive it.
std::unique_ptr<GridPreview> makeGridPreview(QWidget *parent, GridSource &source, const QString &title, int fit,
                                             const QString &footer, const QString &header, AppContext &context);

// Shows the print preview of a grid until it is closed. fit 0: fit to the page width, coloured
// titles, rows grow with their text; 1: fit to the page width; other values keep the columns'
// widths. A non-blank header is the page header's left text, a non-blank footer the page footer's
// right text ("date" prints the date of today).
void PrintGrid(QWidget *parent, GridSource &source, const QString &title, int fit, const QString &footer,
               const QString &header, AppContext &context);
