/*
 * Builds what the three sales document report templates receive and hands it to the preview or the
 * designer. The header becomes a one-row in-memory dataset and the lines another. Each line's
 * number is forced to the header's, and each amount is cut to the fen. inputs gathers both
 * datasets with the company name and the page row count, for print and design alike.
 */
#include "SalesDocumentPrint.h"

#include "SalesDocument.h"
#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Money.h"
#include "core/Session.h"
#include "reports/ReportDesigner.h"
#include "widgets/RowBuffer.h"

namespace SalesDocumentPrint {

namespace {

std::shared_ptr<const ReportDataset> headerDataset(const SalesHeader &h)
{
    // The field list and the row below must stay in the same order, 17 entries each.
    const QStringList fields {
        QStringLiteral("F_ID"),       QStringLiteral("F_cltID"),      QStringLiteral("F_code"),
        QStringLiteral("F_OLDcode"),  QStringLiteral("F_FHemp"),      QStringLiteral("F_FHdate"),
        QStringLiteral("F_SHemp"),    QStringLiteral("F_SHdate"),     QStringLiteral("F_SHaddress"),
        QStringLiteral("F_SHphone"),  QStringLiteral("F_FHfilePath"), QStringLiteral("F_memo1"),
        QStringLiteral("F_operName"), QStringLiteral("F_totalPrice"), QStringLiteral("F_date"),
        QStringLiteral("F_CLTcode"),  QStringLiteral("F_CLTname")};
    // No receiving date prints as an empty text, as the window shows it.
    const QVariant received = h.receiveDate.isValid() ? QVariant(h.receiveDate) : QVariant(QString());
    const QVariantList row {h.id,       h.clientNumber, h.code,    h.oldCode,    h.shipper,   h.shipDate,
                            h.receiver, received,       h.address, h.phone,      h.filePath,  h.memo,
                            h.operName, h.total,        h.date,    h.clientCode, h.clientName};
    return std::make_shared<MemoryDataset>(fields, QList<QVariantList> {row});
}

std::shared_ptr<const ReportDataset> linesDataset(const SalesHeader &header, const RowBuffer &lines)
{
    // F_ID comes first, followed by the buffer's own fields in their order.
    QStringList fields {QStringLiteral("F_ID")};
    fields += lines.fields();
    // The lines print under their header by its number, also lines not read back since they were
    // written.
    const int code = int(fields.indexOf(QStringLiteral("F_code")));
    // A line's amount prints as money, to the fen: the lines on paper add up to the total under them.
    const int amount = int(fields.indexOf(QStringLiteral("F_totalPrice")));
    QList<QVariantList> rows;
    rows.reserve(lines.rowCount());
    for (int row = 0; row < lines.rowCount(); ++row) {
        QVariantList values;
        values.reserve(fields.size());
        for (const QString &field : fields)
            values.append(lines.value(row, field));
        // indexOf gives -1 when the buffer has no such column, and then nothing is overwritten.
        if (code >= 0)
            values[code] = header.code;
        // A NULL amount stays NULL. Any other amount goes through lineFen with two places, so an
        // amount the money rule cannot hold prints as zero.
        if (amount >= 0 && !values.at(amount).isNull())
            values[amount] = Money::fromPlaces(SalesDocument::lineFen(values.at(amount)), 2);
        rows.append(values);
    }
    return std::make_shared<MemoryDataset>(fields, rows);
}

} // namespace

QString templateFile(Form form)
{
    // Standard and any value not listed fall through to the default template.
    switch (form) {
    case Form::A4:
        return QStringLiteral("frXiaoshouOutDept1.fr3");
    case Form::WithoutPrices:
        return QStringLiteral("frXiaoshouOutDept2.fr3");
    case Form::Standard:
        break;
    }
    return QStringLiteral("frXiaoshouOutDept.fr3");
}

TemplateInputs inputs(AppContext &context, const SalesHeader &header, const RowBuffer &lines)
{
    TemplateInputs result;
    result.datasets.insert(QStringLiteral("frxDM"), headerDataset(header));
    result.datasets.insert(QStringLiteral("frxDD"), linesDataset(header, lines));
    result.memos.insert(QStringLiteral("Memo34"), context.session().CompanyName);
    // The name is the number, a space and the client name, trimmed, so with no client name it is
    // just the number.
    result.documentName = QString(header.code + u' ' + header.clientName).trimmed();
    // The lines a page holds may have been changed in the settings since sign-in.
    using namespace ConfigKeys;
    // The row count is read from the config when printing, with the session's iPrintNum as the
    // fallback.
    result.variables.insert(
        QStringLiteral("PageMaxRow"),
        context.config().intValue(PrintRows.sectionName(), PrintRows.keyName(), context.session().iPrintNum));
    return result;
}

void print(AppContext &context, QWidget *parent, Form form, const SalesHeader &header, const RowBuffer &lines)
{
    ShowTemplate(context, parent, templateFile(form), inputs(context, header, lines));
}

void design(AppContext &context, QWidget *parent, Form form, const SalesHeader &header, const RowBuffer &lines)
{
    // The designer gets only the datasets; the memo, the page variable and the document name are
    // left out.
    const TemplateInputs given = inputs(context, header, lines);
    ReportRenderer::Datasets datasets;
    for (auto it = given.datasets.cbegin(); it != given.datasets.cend(); ++it)
        datasets.insert(it.key(), it.value());
    // The designer opens the template by its path from templatePath, while print passes the bare
    // file name to ShowTemplate.
    DesignTemplate(context, templatePath(context, templateFile(form)), datasets, parent);
}

} // namespace SalesDocumentPrint
