/*
 * Runs a client import from the command line. It checks the match word, signs in with the import
 * permission, opens the workbook, picks the sheet and fits the stored field pairing to that
 * sheet's titles, then runs ClientImport once with options built here. Results go to stdout and
 * failures and refusals to stderr; the exit code is 1 on any failure, or when rows were refused
 * without --skip-refused, and 0 otherwise. After a real run that skipped refused rows, those rows
 * are exported to a timestamped error workbook, and every real write is logged.
 */
#include "ImportCommandLine.h"

#include "ClientImport.h"
#include "ErrorRowsExport.h"
#include "ImportMapping.h"
#include "SheetSource.h"
#include "access/CommandLineSignIn.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/OperatorLog.h"
#include "core/ProgramHome.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cstdio>

namespace {

// Each call prints one line, converted through the local 8-bit encoding so the console can show
// the Chinese text.
void say(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

namespace ImportCommandLine {

// Case and surrounding spaces are ignored, so " Mobile " gives MatchKey::Mobile; any other word
// gives nullopt, which run() reports before signing in.
std::optional<MatchKey> matchKey(const QString &word)
{
    const QString key = word.trimmed().toLower();
    if (key == u"name")
        return MatchKey::Name;
    if (key == u"mobile")
        return MatchKey::Mobile;
    if (key == u"code")
        return MatchKey::Code;
    if (key == u"taxno")
        return MatchKey::TaxNumber;
    return std::nullopt;
}

int run(AppContext &context, const Request &request)
{
    QString error;
    const std::optional<MatchKey> key = matchKey(request.match);
    if (!key) {
        say(stderr,
            QStringLiteral("--match 只能是 name（客户名称）、mobile（手机）、code（客户编号）或 taxno（税号），"
                           "不能是“%1”。")
                .arg(request.match));
        return 1;
    }
    // The permission of "导入客户资料"; a dry run reads the data too.
    if (!CommandLineSignIn::signIn(context, request.credentials, QStringLiteral("501"), &error)) {
        say(stderr, error);
        return 1;
    }
    std::unique_ptr<SheetSource> source = SheetSource::open(request.file, &error);
    if (!source) {
        say(stderr, error);
        return 1;
    }
    const QStringList sheets = source->sheetNames();
    // An empty --sheet picks the first sheet; a name that isn't found gives -1 from indexOf. The
    // isEmpty test below also catches index 0 on a workbook with no sheets.
    const int sheet = request.sheet.isEmpty() ? 0 : int(sheets.indexOf(request.sheet));
    if (sheet < 0 || sheets.isEmpty()) {
        say(stderr, QStringLiteral("文件中没有工作表“%1”；工作表有：%2").arg(request.sheet, sheets.join(u'、')));
        return 1;
    }
    // An empty list counts as failure, so a stored pairing with no fields also stops the run.
    QList<ImportField> fields = ImportMapping::load(context.database(), QStringLiteral("t_client"), &error);
    if (fields.isEmpty()) {
        say(stderr, QStringLiteral("读取字段对应（cfg_import）失败：") + error);
        return 1;
    }
    // The stored pairing names every field; those whose column this sheet lacks stay empty.
    const QStringList absent = ImportMapping::fitToTitles(fields, source->titles(sheet, &error));
    if (!absent.isEmpty())
        say(stdout, QStringLiteral("工作表中没有这些列，对应的字段不导入：") + absent.join(u'、'));
    for (const QString &note : source->notes())
        say(stdout, note);

    ImportOptions options;
    options.key = *key;
    // Clients already present under the chosen key are always skipped here, never updated.
    options.action = MatchAction::Skip;
    options.dryRun = request.dryRun;
    options.skipRefused = request.skipRefused;
    using namespace ConfigKeys;
    options.autoCode = context.config().boolValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), false);
    options.file = QFileInfo(request.file).absoluteFilePath();
    options.operatorName = context.session().CurOperName;
    options.today = context.clock().today();
    options.now = context.clock().now();

    ClientImport import(context.database(), fields);
    const ImportSummary summary = import.run(ClientImport::sheetFeed(*source, sheet, fields), options);
    if (!summary.error.isEmpty()) {
        say(stderr, summary.error);
        return 1;
    }
    // What happened comes first, then why.
    const bool refused = summary.refusedRows > 0;
    // For example, 3 refused rows without --skip-refused make this false: nothing is written and
    // the run ends with 1 after the summary. With the flag it is true and only the good rows go
    // in.
    const bool writes = !refused || request.skipRefused;
    if (refused && !request.skipRefused)
        say(stderr,
            QStringLiteral("有%1行被拒绝，没有写入任何资料（加 --skip-refused 可只导入正确的行）。")
                .arg(summary.refusedRows));
    else if (request.dryRun)
        say(stdout, QStringLiteral("试运行：没有写入任何资料。"));
    for (const ImportRefusal &refusal : summary.refusals)
        say(stderr, QStringLiteral("拒绝：") + refusal.text());
    QStringList repeated;
    for (const int row : summary.repeatedRows)
        repeated.append(QString::number(row));
    if (!repeated.isEmpty())
        say(stdout, QStringLiteral("文件中重复的行（已跳过）：第%1行").arg(repeated.join(u'、')));
    // A dry run never writes, even when writes is true; the messages say 已 (done) or 可/将 (would
    // be) by this flag.
    const bool written = writes && !request.dryRun;
    if (!summary.possibleDuplicates.isEmpty()) {
        say(stdout,
            QStringLiteral("名称相近、可能重复的客户%1个（%2，请核对）：")
                .arg(summary.possibleDuplicates.size())
                .arg(written ? QStringLiteral("已作为新客户导入") : QStringLiteral("将作为新客户导入")));
        for (const PossibleDuplicate &near : summary.possibleDuplicates)
            say(stdout, QStringLiteral("  ") + near.text());
    }
    say(stdout,
        QStringLiteral("读入%1行，%2%3个客户，已有客户%4个（跳过），文件中重复%5行，空行%6行，拒绝%7行")
            .arg(summary.read)
            .arg(written ? QStringLiteral("新增") : QStringLiteral("可新增"))
            .arg(summary.created)
            .arg(summary.matched)
            .arg(summary.repeated)
            .arg(summary.blank)
            .arg(summary.refusedRows));
    // The order of returns matters: refused rows without the flag give 1 even on a dry run, and a
    // dry run returns 0 before any error export or log entry.
    if (!writes)
        return 1;
    if (request.dryRun)
        return 0;
    if (refused) {
        // The refused rows as the file had them, every column, with why, to be mended and imported again.
        QMap<int, QString> reasons;
        // A row with several refusals gets one reason, joined with "；"; two refusals on row 7
        // become "first；second".
        for (const ImportRefusal &refusal : summary.refusals) {
            QString &reason = reasons[refusal.row];
            reason += (reason.isEmpty() ? QString() : QStringLiteral("；")) + refusal.text();
        }
        // The result of mkpath isn't checked; if the folder can't be made, writeWholeRows fails
        // and the error is printed below.
        QDir().mkpath(context.home().exportsFolder());
        const QString errors
            = QDir(context.home().exportsFolder())
                  .filePath(QFileInfo(request.file).completeBaseName() + QStringLiteral("-错误行-")
                            + options.now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".xlsx"));
        // The number of rows exported, or a negative value on failure.
        const int exported
            = ErrorRowsExport::writeWholeRows(*source, sheet, fields, summary.refusedCells, reasons, errors, &error);
        if (exported >= 0)
            say(stdout,
                QStringLiteral("被拒绝的%1行没有导入，已导出到：%2")
                    .arg(exported)
                    .arg(QDir::toNativeSeparators(errors)));
        else
            say(stderr, QStringLiteral("被拒绝的%1行没有导入；导出错误行失败：%2").arg(summary.refusedRows).arg(error));
    }
    // Reached only after a real write, with or without refused rows.
    WriteLog(context.database(), context.session(), context.clock(),
             QStringLiteral("命令行导入客户资料：%1，新增%2个客户")
                 .arg(QDir::toNativeSeparators(options.file))
                 .arg(summary.created));
    say(stdout,
        refused ? QStringLiteral("正确的行已导入，请检查资料表核对！")
                : QStringLiteral("导入非常成功，请检查资料表核对！"));
    return 0;
}

} // namespace ImportCommandLine
