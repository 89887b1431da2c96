#pragma once

#include "PageStore.h"
#include "ReportPages.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "widgets/PagedDocument.h"

#include <QDate>

#include <atomic>
#include <functional>
#include <memory>

// A template with what the program hands it — datasets by alias, memo texts, variables — and its
// rendered pages. Windows print through it:
//
//     Report report;
//     report.load(home.reportsFolder() + "/frActivityMan.json", &error); // missing: empty, no error
//     report.setMemoText("MemoDate", MakeDateRangeText(from, to));       // absent memo: ignored
//     report.setDataset("frxDM", std::make_shared<ModelDataset>(model));
//     report.setVariable("PageMaxRow", iPrintNum);
//     ReportPreview(report, context, window).exec();
//
// The expressions are compiled on the first render after a change of template, datasets or
// variables; a new page setup lays the pages out again without compiling.
class Report final : public PagedDocument
{
public:
    Report() = default;

    // A missing file gives an empty template and true; an unreadable one false, the reason and an
    // empty template whose rendered pages list the reason among their errors.
    bool load(const QString &fileName, QString *error);
    void setTemplate(ReportTemplate report);
    const ReportTemplate &reportTemplate() const { return m_template; }
    QString fileName() const { return m_template.fileName; }
    // What the printout is, proposed as the name of an exported file; empty: the file's name.
    void setDocumentName(const QString &name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

    bool setMemoText(const QString &name, const QString &text);
    void setDataset(const QString &alias, std::shared_ptr<const ReportDataset> dataset);
    void setVariable(const QString &name, const QVariant &value);
    void setToday(QDate today);

    // The time and size one render may take (defaults: a minute, a few hundred MB).
    void setLimits(const ReportRenderer::Limits &limits);

    const PageSetup &pageSetup() const { return m_template.page; }
    void setPageSetup(const PageSetup &page);

    // Lays the pages out (compiling first when needed) and keeps them.
    const ReportPages &render();
    // With a store, its pages unpacked once it is finished (short lists, tests); the preview
    // reads a long list's pages one at a time through page().
    const ReportPages &pages() const;

    // Some dataset reads its rows as they are asked for (a whole list): the pages are then laid
    // out beside the window into a PageStore, and shown from it as they come.
    bool readsAlongside() const;
    // The layout as it stands now (template, datasets, variables), to run on another thread: it
    // compiles there, adds the pages to `store` as they are finished, stops early once `stop` is
    // true, and closes the datasets' reading at the end. A whole list has no time or size limit
    // (the user sees the pages come and stops it); any other report keeps to its limits. Rows
    // that only the calling thread may read are copied first.
    std::function<void(PageStore &store, const std::atomic<bool> &stop)> layoutJob() const;
    // Pages shown, printed and exported from `store` from now on; nullptr: the rendered pages.
    void showStore(std::shared_ptr<const PageStore> store)
    {
        m_store = std::move(store);
        m_pages = ReportPages();
    }
    const PageStore *store() const { return m_store.get(); }
    // A page as painted: from the store when there is one.
    ReportPage page(int index) const;

    // The rendered pages, for the preview.
    int pageCount() const override;
    QSizeF pageSize(int page) const override;
    void paintPage(QPainter &painter, int page, double unitsPerMm) const override;

private:
    void changed() { m_renderer.reset(); }

    ReportTemplate m_template;
    ReportRenderer::Datasets m_datasets;
    QMap<QString, QVariant> m_variables;
    QDate m_today = QDate::currentDate();
    std::unique_ptr<ReportRenderer> m_renderer;
    mutable ReportPages m_pages;
    QString m_loadError;
    QString m_documentName;
    ReportRenderer::Limits m_limits;
    std::shared_ptr<const PageStore> m_store;
};
