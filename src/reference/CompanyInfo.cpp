/*
 * Maps the nine CompanyInfo fields to SysInfo columns through one table of member pointers, so
 * load and save use the same columns in the same order. load selects those columns and fills a
 * record from the first row by F_ID. save trims and checks every text against the schema before a
 * transaction. Inside it, save updates the row, or inserts one when no row was updated, then
 * rereads the session's company name. openHomepage and openMail hand an address to the desktop
 * after checking it; isMailAddress does the character-level check.
 */
#include "CompanyInfo.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Prompter.h"
#include "core/WebAddress.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "widgets/TextLimit.h"

#include <QDebug>
#include <QSqlQuery>

namespace {

// One entry per form field: the CompanyInfo member, its SysInfo column and the label that messages
// use.
struct Column
{
    QString CompanyInfo::*field;
    const char *name;
    const char16_t *label;
};

// In the order of the form.
constexpr Column Columns[] = {
    {&CompanyInfo::company, "F_Code", u"公司名称"},  {&CompanyInfo::address, "F_Name", u"联系地址"},
    {&CompanyInfo::manager, "F_Manager", u"负责人"}, {&CompanyInfo::phone, "F_Phone", u"联系电话"},
    {&CompanyInfo::mobile, "F_HandPhone", u"手机"},  {&CompanyInfo::homepage, "F_Homepage", u"主页"},
    {&CompanyInfo::email, "F_Email", u"电子邮箱"},   {&CompanyInfo::legalPerson, "F_Enroler", u"注册法人"},
    {&CompanyInfo::profile, "F_Mem", u"公司简介"},
};

QString columnName(const Column &column)
{
    return QString::fromLatin1(column.name);
}

} // namespace

CompanyInfoStore::CompanyInfoStore(AppContext &context)
    : m_context(context)
{
}

std::optional<CompanyInfo> CompanyInfoStore::load()
{
    QStringList names;
    for (const Column &column : Columns)
        names.append(columnName(column));
    // Forward-only, since the rows are read once in order.
    QSqlQuery query(m_context.database().connection());
    query.setForwardOnly(true);
    if (!m_context.data().OpenQuery(query,
                                    QStringLiteral("SELECT %1 FROM SysInfo ORDER BY F_ID").arg(names.join(u','))))
        return std::nullopt;
    CompanyInfo info;
    // With no row, the record stays default-built with null strings. Only the first row by F_ID is
    // read.
    if (query.next()) {
        int i = 0;
        // i follows the SELECT list, which was built from Columns in the same order.
        for (const Column &column : Columns)
            info.*column.field = query.value(i++).toString();
    }
    return info;
}

SaveOutcome CompanyInfoStore::save(const CompanyInfo &info)
{
    QStringList names;
    QVariantList values;
    for (const Column &column : Columns) {
        // Checks run on the trimmed text. With a column size of 50, "  abc  " counts as 3
        // characters.
        const QString text = (info.*column.field).trimmed();
        const int size = Schema::textSize(QStringLiteral("SysInfo"), columnName(column));
        // A size of 0 or less skips the length check. The column name is returned so the window
        // can focus that box.
        if (size > 0 && text.size() > size)
            return SaveOutcome::refused(textTooLongMessage(QString::fromUtf16(column.label), size), columnName(column));
        if (text.contains(QChar(0)))
            return SaveOutcome::refused(textWithNulMessage(QString::fromUtf16(column.label)), columnName(column));
        names.append(columnName(column));
        // A null text would be stored as NULL.
        values.append(text.isNull() ? QStringLiteral("") : text);
    }

    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return SaveOutcome::refused(
            DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！")), {},
            MessageKind::Error);
    QSqlQuery query(m_context.database().connection());
    QString error;
    QStringList assignments;
    // This builds "F_Code = ?, F_Name = ?, …", bound positionally to values in the same Columns
    // order.
    for (const QString &name : std::as_const(names))
        assignments.append(name + QStringLiteral(" = ?"));
    // The table holds one row; should it have lost it, the row is made again rather than
    // reporting a save that wrote nothing.
    bool written = execBound(query, QStringLiteral("UPDATE SysInfo SET ") + assignments.join(QStringLiteral(", ")),
                             values, &error);
    // When no row was updated, an insert follows with one extra empty value for F_BakPath, so
    // placeholders gets 10 for nine columns.
    if (written && query.numRowsAffected() < 1) {
        QVariantList inserted = values;
        inserted.append(QStringLiteral("")); // F_BakPath: the home's backup folder
        written = execBound(query,
                            QStringLiteral("INSERT INTO SysInfo (%1, F_BakPath) VALUES (%2)")
                                .arg(names.join(u','), placeholders(inserted.size())),
                            inserted, &error);
    }
    // A failed write and a failed commit both give the same error message. The details go only to
    // the warning log.
    if (!written || !transaction.commit()) {
        qWarning().noquote() << "company information not saved:" << error << transaction.error();
        return SaveOutcome::refused(
            DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！")), {},
            MessageKind::Error);
    }
    // Reports print the name as stored.
    if (const auto company = m_context.data().GetFieldValue(QStringLiteral("SELECT F_Code FROM SysInfo ORDER BY F_ID")))
        m_context.session().CompanyName = *company;
    return SaveOutcome::saved();
}

bool CompanyInfoStore::openHomepage(const QString &text)
{
    // An empty box is ignored without a message.
    if (text.trimmed().isEmpty())
        return false;
    const auto url = WebAddress::homepage(text);
    if (!url) {
        m_context.prompter().ShowMess(
            QStringLiteral("“%1”不是网页地址，只能打开以 http:// 或 https:// 开头的网址！").arg(text.trimmed()),
            MessageKind::Warning);
        return false;
    }
    Desktop *desktop = m_context.desktop();
    // A missing desktop service is treated like a refusal.
    if (!desktop || !desktop->openUrl(url->toString())) {
        m_context.prompter().ShowMess(
            QStringLiteral("无法打开网址 %1 ，请检查系统中是否设置了默认浏览器！").arg(url->toString()),
            MessageKind::Warning);
        return false;
    }
    return true;
}

bool CompanyInfoStore::openMail(const QString &text)
{
    // A box that holds no valid address is ignored silently.
    if (!isMailAddress(text))
        return false;
    Desktop *desktop = m_context.desktop();
    if (!desktop || !desktop->mailTo(text.trimmed())) {
        m_context.prompter().ShowMess(QStringLiteral("无法新建邮件，请检查系统中是否设置了默认邮件程序！"),
                                      MessageKind::Warning);
        return false;
    }
    return true;
}

bool CompanyInfoStore::isMailAddress(const QString &text)
{
    const QString address = text.trimmed();
    // Any other character, including spaces and non-ASCII letters, rejects the address.
    for (const QChar c : address) {
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'.' || c == u'_' || c == u'@';
        if (!allowed)
            return false;
    }
    const qsizetype at = address.indexOf(u'@');
    // This rejects a missing "@" or one in first place, ".." anywhere, and a second "@".
    if (at <= 0 || address.contains(QStringLiteral("..")) || address.indexOf(u'@', at + 1) >= 0)
        return false;
    const QString domain = address.mid(at + 1);
    const qsizetype dot = domain.indexOf(u'.');
    return domain.size() > 3 && dot >= 0 && domain.size() - dot - 1 >= 3;
}
