#include "db/ChineseCollation.h"

#include <QTest>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <cstring>

// The pinyin order every zh index of a file was built in: whatever the comparison does to be fast,
// it must give what the rules and then the bytes give, or those indexes silently go out of order.
class TestChineseCollation : public QObject
{
    Q_OBJECT
private slots:
    void orderIsTheRulesThenTheBytes();
};

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The order by ICU's zh rules alone, the bytes deciding between texts the rules find equal.
int byRulesThenBytes(UCollator *collator, const QByteArray &a, const QByteArray &b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result
        = ucol_strcollUTF8(collator, a.constData(), int(a.size()), b.constData(), int(b.size()), &status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL)
        return result == UCOL_LESS ? -1 : 1;
    const int common = std::memcmp(a.constData(), b.constData(), std::size_t(std::min(a.size(), b.size())));
    return common != 0 ? sign(common) : sign(int(a.size() - b.size()));
}

} // namespace

void TestChineseCollation::orderIsTheRulesThenTheBytes()
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    QVERIFY(ChineseCollation::registerOn(db));
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open("zh", &status);
    QVERIFY(U_SUCCESS(status));

    // Empty texts, texts the rules ignore whole (a zero-width space, a control character), equal
    // texts, case, Latin beside Han.
    const QList<QByteArray> texts {"",    "\xE2\x80\x8B", "\x01", " ",    "a",      "A", "abc",
                                   "Abc", "北京",         "北京", "成都", "北京市", "0", "000123"};
    sqlite3_stmt *compare = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "SELECT CASE WHEN ?1 < ?2 COLLATE zh THEN -1 WHEN ?1 = ?2 COLLATE zh THEN 0 "
                                "ELSE 1 END",
                                -1, &compare, nullptr),
             SQLITE_OK);
    for (const QByteArray &a : texts) {
        for (const QByteArray &b : texts) {
            sqlite3_bind_text(compare, 1, a.constData(), int(a.size()), SQLITE_STATIC);
            sqlite3_bind_text(compare, 2, b.constData(), int(b.size()), SQLITE_STATIC);
            QCOMPARE(sqlite3_step(compare), SQLITE_ROW);
            const int ours = sqlite3_column_int(compare, 0);
            sqlite3_reset(compare);
            QVERIFY2(
                ours == byRulesThenBytes(collator, a, b),
                qPrintable(
                    QStringLiteral("'%1' against '%2': %3").arg(QString::fromUtf8(a), QString::fromUtf8(b)).arg(ours)));
        }
    }
    sqlite3_finalize(compare);
    ucol_close(collator);
    sqlite3_close(db);
}

QTEST_APPLESS_MAIN(TestChineseCollation)
#include "tst_chinesecollation.moc"
