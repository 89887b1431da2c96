#include "Report.h"

#include "PagePainter.h"
#include "TemplateJson.h"

bool Report::load(const QString &fileName, QString *error)
{
    ReportTemplate loaded;
    QString reason;
    const bool ok = TemplateJson::load(fileName, loaded, &reason);
    setTemplate(loaded);
    if (!ok) {
        m_loadError = reason;
        if (error)
            *error = reason;
    }
    return ok;
}

void Report::setTemplate(ReportTemplate report)
{
    m_template = std::move(report);
    m_loadError.clear();
    m_pages = ReportPages();
    changed();
}

bool Report::setMemoText(const QString &name, const QString &text)
{
    if (!m_template.setMemoText(name, text))
        return false;
    changed();
    return true;
}

void Report::setDataset(const QString &alias, std::shared_ptr<const ReportDataset> dataset)
{
    for (auto it = m_datasets.begin(); it != m_datasets.end(); ++it) {
        if (it.key().compare(alias, Qt::CaseInsensitive) == 0) {
            m_datasets.erase(it);
            break;
        }
    }
    m_datasets.insert(alias, std::move(dataset));
    changed();
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
    changed();
}

void Report::setToday(QDate today)
{
    m_today = today;
    changed();
}

void Report::setLimits(const ReportRenderer::Limits &limits)
{
    m_limits = limits;
    changed();
}

void Report::setPageSetup(const PageSetup &page)
{
    m_template.page = page;
}

const ReportPages &Report::render()
{
    if (!m_renderer) {
        m_renderer = std::make_unique<ReportRenderer>(m_template, m_datasets, m_variables, m_today);
        m_renderer->setLimits(m_limits);
    }
    m_pages = m_renderer->render(m_template.page);
    for (qsizetype i = m_template.loadNotes.size() - 1; i >= 0; --i)
        m_pages.errors.prepend({m_template.loadNotes.at(i).objectName, QString(), m_template.loadNotes.at(i).message});
    if (!m_loadError.isEmpty())
        m_pages.errors.prepend({QString(), QString(), m_loadError});
    return m_pages;
}

QSizeF Report::pageSize(int page) const
{
    if (page < 0 || page >= m_pages.pageCount())
        return QSizeF(m_template.page.pageWidth(), m_template.page.pageHeight());
    return QSizeF(m_pages.pages.at(page).width, m_pages.pages.at(page).height);
}

void Report::paintPage(QPainter &painter, int page, double unitsPerMm) const
{
    if (page >= 0 && page < m_pages.pageCount())
        paintReportPage(painter, m_pages.pages.at(page), unitsPerMm);
}
