/*
 * Loads and saves settings kept in two places. The KeyValue table holds the custom captions
 * followed by the decimal places, and setting n is its n-th row by F_ID. The ini config holds auto
 * client code, reminder at start and print rows. load reads the rows positionally, repairs invalid
 * decimals and reports them as notices. save checks every value before opening a transaction,
 * writes the rows in F_ID order, then copies the values into the Session and rebuilds its number
 * formats. Config keys are written last; when that fails after the commit, the result is a warning
 * and the table write stands.
 */
#include "CustomSettings.h"

#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/Prompter.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QDir>
#include <QSqlQuery>

namespace {

// Setting numbers of the three decimals, with the name the notices use.
struct DecimalsSetting
{
    // The setting's 1-based number, i.e. its row position by F_ID. load reads it from values at
    // number - 1.
    int number;
    int CustomSettings::*field;
    const char16_t *name;
};

constexpr DecimalsSetting Decimals[] = {
    {Session::QuantityDecimalsSetting, &CustomSettings::quantityDecimals, u"数量"},
    {Session::PriceDecimalsSetting, &CustomSettings::priceDecimals, u"单价"},
    {Session::AmountDecimalsSetting, &CustomSettings::amountDecimals, u"金额"},
};

QString failedMessage(const Transaction &transaction)
{
    return DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！"));
}

} // namespace

CustomSettingsStore::CustomSettingsStore(AppContext &context)
    : m_context(context)
{
}

std::optional<CustomSettings> CustomSettingsStore::load(QStringList *notices)
{
    QSqlQuery query(m_context.database().connection());
    query.setForwardOnly(true);
    if (!m_context.data().OpenQuery(query, QStringLiteral("SELECT F_Value FROM KeyValue ORDER BY F_ID")))
        return std::nullopt;
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());

    CustomSettings settings;
    // Captions are the first CaptionCount rows. value(i) yields an empty string when the table has
    // fewer rows.
    for (int i = 0; i < CustomSettings::CaptionCount; ++i)
        settings.captions[i] = values.value(i);
    for (const DecimalsSetting &d : Decimals) {
        bool valid = false;
        // stored is empty when the row is missing. decimalsOf reports through valid whether the
        // text was usable and returns the value to use.
        const QString stored = values.value(d.number - 1);
        settings.*d.field = Session::decimalsOf(stored, &valid);
        // notices may be null, in which case invalid values are repaired without a report.
        if (!valid && notices)
            notices->append(QStringLiteral("%1的小数位数“%2”不是 0 到 %3 的整数，现按 %4 位显示，保存后即改为此值。")
                                .arg(QString::fromUtf16(d.name), stored)
                                .arg(Session::MaxDecimals)
                                .arg(settings.*d.field));
    }

    using namespace ConfigKeys;
    const IniConfig &config = m_context.config();
    settings.autoClientCode = config.boolValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), false);
    using ConfigKeys::ReminderAtStart;
    settings.reminderAtStart = config.boolValue(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), false);
    // A print-row count from the config outside [MinPrintRows, MaxPrintRows] is clamped to the
    // nearer bound.
    settings.printRows = std::clamp(config.intValue(PrintRows.sectionName(), PrintRows.keyName(), DefaultPrintRows),
                                    CustomSettings::MinPrintRows, CustomSettings::MaxPrintRows);
    return settings;
}

SaveOutcome CustomSettingsStore::save(const CustomSettings &settings)
{
    QStringList values;
    // One column size applies to every caption.
    const int size = Schema::textSize(QStringLiteral("KeyValue"), QStringLiteral("F_Value"));
    for (int i = 0; i < CustomSettings::CaptionCount; ++i) {
        const QString caption = settings.captions.value(i).trimmed();
        // The focus field is numbered from 1: the third caption gives "caption3".
        if (size > 0 && caption.size() > size)
            return SaveOutcome::refused(QStringLiteral("自定义项目名称不能超过%1个字！").arg(size),
                                        QStringLiteral("caption%1").arg(i + 1));
        // A null caption is stored as an empty string, not NULL.
        values.append(caption.isNull() ? QStringLiteral("") : caption);
    }
    for (const DecimalsSetting &d : Decimals) {
        const int decimals = settings.*d.field;
        if (decimals < 0 || decimals > Session::MaxDecimals)
            return SaveOutcome::refused(QStringLiteral("%1的小数位数只能是 0 到 %2！")
                                            .arg(QString::fromUtf16(d.name))
                                            .arg(Session::MaxDecimals));
        values.append(QString::number(decimals));
    }
    // Every check comes before the transaction opens, so a refusal writes nothing.
    if (settings.printRows < CustomSettings::MinPrintRows || settings.printRows > CustomSettings::MaxPrintRows)
        return SaveOutcome::refused(QStringLiteral("单据打印行数只能是 %1 到 %2！")
                                        .arg(CustomSettings::MinPrintRows)
                                        .arg(CustomSettings::MaxPrintRows));

    // Setting n is the n-th row by F_ID; rows a damaged table lacks are added after the others, so
    // they take their places in that order.
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return SaveOutcome::refused(failedMessage(transaction), {}, MessageKind::Error);
    QSqlQuery query(m_context.database().connection());
    QString error;
    QList<qint64> ids;
    // The ids are read inside the transaction, so the update targets are fixed for this save.
    bool written = execBound(query, QStringLiteral("SELECT F_ID FROM KeyValue ORDER BY F_ID"), {}, &error);
    while (written && query.next())
        ids.append(query.value(0).toLongLong());
    for (qsizetype n = 0; written && n < values.size(); ++n) {
        if (n < ids.size()) {
            // Each update must touch exactly one row; otherwise written turns false and the loop
            // stops.
            written = execBound(query, QStringLiteral("UPDATE KeyValue SET F_Value = ? WHERE F_ID = ?"),
                                {values.at(n), ids.at(n)}, &error)
                && query.numRowsAffected() == 1;
        } else {
            // Positions past the last existing row are inserted and take the next ids in order.
            written
                = execBound(query, QStringLiteral("INSERT INTO KeyValue (F_Value) VALUES (?)"), {values.at(n)}, &error);
        }
    }
    if (!written || !transaction.commit()) {
        qWarning().noquote() << "settings not saved:" << error << transaction.error();
        return SaveOutcome::refused(failedMessage(transaction), {}, MessageKind::Error);
    }

    // In effect at once: windows read the session when they open.
    Session &session = m_context.session();
    // Only as many entries as SysKeyValues already holds are copied, index for index.
    for (qsizetype n = 0; n < values.size() && n < session.SysKeyValues.size(); ++n)
        session.SysKeyValues[n] = values.at(n);
    // Number formats are rebuilt from the decimals just copied into the session.
    session.makeNumberFormats();
    session.bZDcode = settings.autoClientCode;
    session.iPrintNum = settings.printRows;

    using namespace ConfigKeys;
    IniConfig &config = m_context.config();
    // The && chain stops at the first failure: if PrintRows fails, ReminderAtStart is not written.
    const bool kept
        = config.setValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), settings.autoClientCode ? 1 : 0)
        && config.setValue(PrintRows.sectionName(), PrintRows.keyName(), settings.printRows)
        && config.setBool(ConfigKeys::ReminderAtStart.sectionName(), ConfigKeys::ReminderAtStart.keyName(),
                          settings.reminderAtStart);
    // The table write is already committed, so this is a warning, not an error.
    if (!kept)
        return SaveOutcome::refused(
            QStringLiteral("自定义项目和小数位数已保存，但无法写入配置文件 %1：%2，“自动生成客户助记码”和“单据打印行数”"
                           "只在本次运行中有效。")
                .arg(QDir::toNativeSeparators(config.path()), config.lastError()),
            {}, MessageKind::Warning);
    return SaveOutcome::saved();
}
