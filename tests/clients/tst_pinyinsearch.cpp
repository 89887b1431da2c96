/*
 * Checks search by pinyin. Pinyin::keyOf turns a name into the key stored in F_pinyin, and text
 * typed into the client list, its main-contact search and the goods picker must list exactly the
 * rows expected. Rows are written straight with SQL, with keys from keyOf, and the client editor
 * must store the same key when it saves a name. The last test compares, for many texts, the rows
 * an indexed query proposes with those a full scan reads, with and without a pair sample taken
 * from the table.
 */
#include "clients/ClientEditor.h"
#include "db/CharTokenizer.h"
#include "db/Pinyin.h"
#include "db/Schema.h"
#include "db/SqlDialect.h"
#include "db/TextSearchStats.h"
#include "reference/GoodsPicker.h"
#include "support/MainWindowFixture.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

// Clients named with polyphonic characters, Latin letters, digits and brackets, their pinyin as
// every write keeps it.
const char *const Clients[][2] = {
    {"K01", "上海华信科技有限公司"},
    {"K02", "重庆长安汽车"},
    {"K03", "ABC贸易公司"},
    {"K04", "北京123科技（中国）"},
    {"K05", "恒泰贸易"},
    {"K06", "厦门绿色食品"},
    {"K07", "长江行"},
};

// Inserts each client with its key and stops at the first failing insert. F_cltID is then copied
// from F_ID, because addContacts finds clients through F_cltID.
bool addClients(TestDatabase &db)
{
    for (const auto &[code, name] : Clients) {
        const QString text = QString::fromUtf8(name);
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name, F_pinyin) VALUES (?, ?, ?)"),
                              {QString::fromUtf8(code), text, Pinyin::keyOf(text)}))
            return false;
    }
    // F_ID is known only after each insert, so F_cltID is set for all rows in one update at the
    // end.
    return db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = F_ID"));
}

// Contacts of the clients above (by code), as the contact editor writes them with their pinyin.
const char *const Contacts[][2] = {
    {"K01", "张三"}, {"K02", "李静"}, {"K03", "Tom Lee"}, {"K05", "曾小贤"}, {"K06", "王伟"}, {"K06", "（空）"},
};

// Each contact is inserted through INSERT ... SELECT on the client code, taking its F_cltID. K06
// gets two contacts, while K04 and K07 get none.
bool addContacts(TestDatabase &db)
{
    for (const auto &[code, name] : Contacts) {
        const QString text = QString::fromUtf8(name);
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_pinyin) "
                                             "SELECT F_cltID, ?, ? FROM t_client WHERE F_code = ?"),
                              {text, Pinyin::keyOf(text), QString::fromUtf8(code)}))
            return false;
    }
    return true;
}

// Returns "failed" when the query fails or finds no row, so comparing it with a real key fails
// instead of matching an empty value.
QString pinyinOf(TestDatabase &db, qint64 client)
{
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT F_pinyin FROM t_client WHERE F_ID = ?"));
    query.addBindValue(client);
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("failed");
}

// Reads F_code row by row in the model's order, so callers compare order as well as content.
QStringList listedCodes(SqlListModel *model)
{
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row)
        codes.append(model->value(row, QStringLiteral("F_code")).toString());
    return codes;
}

} // namespace

class TestPinyinSearch : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void clientListFindsBySound_data();
    void clientListFindsBySound();
    void mainContactFindsBySound_data();
    void mainContactFindsBySound();
    void goodsPickerFindsBySound_data();
    void goodsPickerFindsBySound();
    void editorSaveKeepsThePinyin();
    void indexesProposeEveryMatch_data();
    void indexesProposeEveryMatch();
};

// A key is a space-separated list of words: for each reading, its initials and then its full
// spelling. For example, 重庆 gives zq zhongqing for the first reading and cq chongqing for the
// other.
void TestPinyinSearch::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("initials and full") << "上海华信"
                                       << "shhx shanghaihuaxin";
    QTest::newRow("polyphonic: every reading") << "重庆"
                                               << "zq zhongqing cq chongqing";
    QTest::newRow("ü as v") << "绿"
                            << "l lv lu";
    // Latin letters and digits are lowercased and kept in the initials as well, while the
    // full-width brackets and the text between them add nothing of their own.
    QTest::newRow("Latin and digits kept, brackets left out") << "ABC（北京）2号"
                                                              << "abcbj2h abcbeijing2hao";
    QTest::newRow("full width folded") << "ＡＢ１"
                                       << "ab1";
    // A name with nothing readable gives an empty key, not a lone space.
    QTest::newRow("nothing to read") << "（）"
                                     << "";
    // Five polyphonic characters read in 32 ways: the usual one and those changing one character.
    QTest::newRow("bounded") << "重长行乐都"
                             << "zzxld zhongzhangxingledou czxld chongzhangxingledou zcxld zhongchangxingledou "
                                "zzhld zhongzhanghangledou";
}

// The key is compared exactly, so word order and spacing are part of what keyOf must keep.
void TestPinyinSearch::keys()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(Pinyin::keyOf(name), key);
}

// A typed text matches within one word of a key only. For example, xgssh fails because it would
// need the end of K01's initials and the start of its full spelling.
void TestPinyinSearch::clientListFindsBySound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("initials") << "shhx" << QStringList {"K01"};
    QTest::newRow("initials in capitals") << "SHHX" << QStringList {"K01"};
    QTest::newRow("initials inside") << "hxkj" << QStringList {"K01"};
    QTest::newRow("full pinyin") << "shanghaihuaxin" << QStringList {"K01"};
    QTest::newRow("full pinyin inside") << "huaxinkeji" << QStringList {"K01"};
    // Chinese followed by letters must belong to one name: 北京hx finds nothing, though 北京 is in K04
    // and hx is in K01's key.
    QTest::newRow("Chinese then initials") << "上海hx" << QStringList {"K01"};
    QTest::newRow("Chinese then full pinyin") << "上海huaxin" << QStringList {"K01"};
    QTest::newRow("Chinese of another name") << "北京hx" << QStringList();
    QTest::newRow("polyphonic, one reading") << "chongqing" << QStringList {"K02"};
    QTest::newRow("polyphonic, the other") << "zhongqing" << QStringList {"K02"};
    QTest::newRow("two polyphonic, initials") << "zqza" << QStringList {"K02"};
    QTest::newRow("polyphonic at the end") << "changjianghang" << QStringList {"K07"};
    QTest::newRow("Latin name") << "abc" << QStringList {"K03"};
    QTest::newRow("Latin name in capitals") << "ABC" << QStringList {"K03"};
    QTest::newRow("two names, usual order") << "maoyi" << QStringList {"K03", "K05"};
    QTest::newRow("initials of two names") << "my" << QStringList {"K03", "K05"};
    QTest::newRow("with digits") << "bj123" << QStringList {"K04"};
    QTest::newRow("digits alone") << "123" << QStringList {"K04"};
    QTest::newRow("across brackets") << "kjzg" << QStringList {"K04"};
    QTest::newRow("brackets typed") << "（中国）" << QStringList {"K04"};
    QTest::newRow("xia or sha") << "xiamen" << QStringList {"K06"};
    QTest::newRow("sha or xia") << "shamen" << QStringList {"K06"};
    QTest::newRow("lv") << "lvse" << QStringList {"K06"};
    QTest::newRow("one letter") << "q" << QStringList {"K02"};
    QTest::newRow("one letter in capitals") << "Q" << QStringList {"K02"};
    // K06 is the only name without ng: neither its name nor its readings contain that pair.
    QTest::newRow("a pair in most names") << "ng" << QStringList {"K01", "K02", "K03", "K04", "K05", "K07"};
    QTest::newRow("two letters of a Latin name, capitals") << "BC" << QStringList {"K03"};
    QTest::newRow("two digits") << "23" << QStringList {"K04"};
    QTest::newRow("a letter and a digit") << "j1" << QStringList {"K04"};
    QTest::newRow("two letters across words of the key") << "sa" << QStringList();
    QTest::newRow("no such sound") << "zz" << QStringList();
    QTest::newRow("not across initials and full") << "xgssh" << QStringList();
}

void TestPinyinSearch::clientListFindsBySound()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    // The rows are added before f.open, so the window's first load already lists all seven
    // clients.
    MainWindowFixture f;
    VARNEL_REQUIRE(f.db);
    QVERIFY(addClients(f.db));
    QVERIFY(f.open());
    const QStringList all = listedCodes(f.model());
    QCOMPARE(all.size(), int(std::size(Clients)));

    // chooseWithKeys picks the search field with the keyboard, and that field decides what Edit1
    // searches.
    QVERIFY(chooseWithKeys(f.window->findChild<QComboBox *>(QStringLiteral("ComboBox1")), QStringLiteral("客户名称")));
    auto *search = f.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QTest::mouseClick(search, Qt::LeftButton);
    // The box must still hold exactly what was typed, so filtering while typing never rewrote the
    // text.
    typeText(search, typed);
    QCOMPARE(search->text(), typed);
    // In the list's own order.
    QStringList expected;
    // expected keeps the unfiltered order, so the test checks which rows are listed and that
    // filtering keeps their order.
    for (const QString &code : all)
        if (found.contains(code))
            expected.append(code);
    QCOMPARE(listedCodes(f.model()), expected);
    // An empty message list means no search raised an error dialog.
    QVERIFY(f.db.prompter().messages.isEmpty());
}

void TestPinyinSearch::mainContactFindsBySound_data()
{
    // 主联系人 finds the names that start with the text, and so the pinyin: a word of it (initials
    // or a full reading) starts with the letters.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("initials") << "zs" << QStringList {"K01"};
    QTest::newRow("initials in capitals") << "ZS" << QStringList {"K01"};
    QTest::newRow("full pinyin, its start") << "zhang" << QStringList {"K01"};
    // san lies inside zhangsan but starts no word of the key zs zhangsan, so nothing is found.
    QTest::newRow("inside a reading: no start") << "san" << QStringList();
    QTest::newRow("Chinese then initials") << "张s" << QStringList {"K01"};
    QTest::newRow("Chinese of another contact") << "李s" << QStringList();
    QTest::newRow("polyphonic, one reading") << "zengx" << QStringList {"K05"};
    QTest::newRow("polyphonic, the other") << "cxx" << QStringList {"K05"};
    // Only 李静's key starts with l. Tom Lee's key starts with t, so the second word of a Latin name
    // is not searched.
    QTest::newRow("one letter") << "l" << QStringList {"K02"};
    QTest::newRow("Latin name") << "tom" << QStringList {"K03"};
    QTest::newRow("Latin name, its second word") << "lee" << QStringList();
    QTest::newRow("Chinese as before") << "王" << QStringList {"K06"};
    QTest::newRow("brackets typed") << "（空" << QStringList {"K06"};
    // 王伟's key words start with ww and wang, not with wei, so nothing is found.
    QTest::newRow("no such sound") << "wei" << QStringList();
}

void TestPinyinSearch::mainContactFindsBySound()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    MainWindowFixture f;
    VARNEL_REQUIRE(f.db);
    QVERIFY(addClients(f.db));
    QVERIFY(addContacts(f.db));
    QVERIFY(f.open());
    const QStringList all = listedCodes(f.model());

    // The client list is first read unfiltered, so the expected codes below keep its order.
    QVERIFY(chooseWithKeys(f.window->findChild<QComboBox *>(QStringLiteral("ComboBox1")), QStringLiteral("主联系人")));
    auto *search = f.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QTest::mouseClick(search, Qt::LeftButton);
    typeText(search, typed);
    QCOMPARE(search->text(), typed);
    QStringList expected;
    for (const QString &code : all)
        if (found.contains(code))
            expected.append(code);
    QCOMPARE(listedCodes(f.model()), expected);
    QVERIFY(f.db.prompter().messages.isEmpty());
}

void TestPinyinSearch::goodsPickerFindsBySound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("initials") << "ls" << QStringList {"000001"};
    // Both 螺丝 and 螺母 start with luo, so both are listed, in model order.
    QTest::newRow("full pinyin of two") << "luo" << QStringList {"000001", "000002"};
    QTest::newRow("Chinese then initials") << "螺m" << QStringList {"000002"};
    QTest::newRow("Latin name") << "steel" << QStringList {"000004"};
    // Codes are searched as well as names, so 03 finds 000003 alone.
    QTest::newRow("code") << "03" << QStringList {"000003"};
    QTest::newRow("one Chinese character") << "螺" << QStringList {"000001", "000002"};
    QTest::newRow("two Chinese characters") << "电线" << QStringList {"000003"};
    QTest::newRow("two Latin letters, capitals") << "ST" << QStringList {"000004"};
    QTest::newRow("code, three digits") << "003" << QStringList {"000003"};
    QTest::newRow("code, four digits") << "0002" << QStringList {"000002"};
    QTest::newRow("code, every digit") << "000004" << QStringList {"000004"};
    QTest::newRow("polyphonic") << "zhongxing" << QStringList {"000003"};
}

void TestPinyinSearch::goodsPickerFindsBySound()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Four goods, each stored with a code, a name and the key keyOf gives for the name.
    const char *const goods[][2]
        = {{"000001", "螺丝"}, {"000002", "螺母"}, {"000003", "重型电线"}, {"000004", "Steel 板"}};
    for (const auto &[code, name] : goods) {
        const QString text = QString::fromUtf8(name);
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_pinyin) VALUES (?, ?, ?)"),
                                 {QString::fromUtf8(code), text, Pinyin::keyOf(text)}));
    }
    GoodsPicker picker(db.context());
    // The callback accepts every pick, so only the search itself decides the listed rows.
    picker.startAdding(GoodsPickMode::ClientProduct, [](const QVariantMap &) { return true; });
    QLineEdit *search = picker.searchBox();
    QCOMPARE(search->objectName(), QStringLiteral("edtQryCode"));
    QTest::mouseClick(search, Qt::LeftButton);
    typeText(search, typed);
    // Unlike the client list, the picker's rows are read after Return, which runs the search.
    QTest::keyClick(search, Qt::Key_Return);
    QStringList listed;
    for (int row = 0; row < picker.model()->rowCount(); ++row)
        listed.append(picker.model()->value(row, QStringLiteral("F_code")).toString());
    // Codes are compared in the model's order, so both the set of rows and their order must match.
    QCOMPARE(listed, found);
}

void TestPinyinSearch::editorSaveKeepsThePinyin()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db));
    // value_or(0) turns a missing row into 0, which the next check rejects.
    const qint64 id
        = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_client WHERE F_code = 'K05'")).value_or(0);
    QVERIFY(id > 0);
    // K05's key before the edit, written by addClients.
    QCOMPARE(pinyinOf(db, id), QStringLiteral("htmy hengtaimaoyi"));

    // The name changed in the editor: its pinyin with it, in the same save.
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    editor.show();
    // The editor must be active so that the clicks and key presses below reach its name box.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("edtName"));
    QTest::mouseClick(name, Qt::LeftButton);
    // Ctrl+A selects the old name so typing replaces it, and Ctrl+S saves.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeText(name, QStringLiteral("长乐商行"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(db.prompter().messages.isEmpty());
    // The stored key matches the new name right after the one save, with no separate update of
    // F_pinyin.
    QCOMPARE(pinyinOf(db, id), Pinyin::keyOf(QStringLiteral("长乐商行")));

    // A new client saved through the editor is found by how it sounds.
    ClientEditor added(db.context());
    // New mode opens an empty editor, so the typed name becomes a new row.
    QVERIFY(added.prepare(EditMode::New));
    added.show();
    QVERIFY(QTest::qWaitForWindowActive(&added));
    name = added.findChild<QLineEdit *>(QStringLiteral("edtName"));
    QTest::mouseClick(name, Qt::LeftButton);
    typeText(name, QStringLiteral("华夏ABC"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(db.prompter().messages.isEmpty());
    // Exactly one row holds this key: the client just saved, whose Latin letters appear in both of
    // its words.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client WHERE F_pinyin = ?"),
                                   {QStringLiteral("hxabc huaxiaabc")}),
             1);
}

void TestPinyinSearch::indexesProposeEveryMatch_data()
{
    QTest::addColumn<QString>("table");
    // alsoIn lists further columns that containsNameOrPinyin searches besides the name and the
    // key.
    QTest::addColumn<QStringList>("alsoIn");
    // With a sample of the pairs taken, a long word is looked for by its rarest pairs only.
    QTest::addColumn<bool>("sampled");
    QTest::newRow("clients' names") << "t_client" << QStringList() << false;
    QTest::newRow("clients' names, rarest pairs") << "t_client" << QStringList() << true;
    QTest::newRow("goods' codes and names") << "t_goods" << QStringList {"F_code"} << false;
    QTest::newRow("goods, rarest pairs") << "t_goods" << QStringList {"F_code"} << true;
}

// Every piece of every word of the pinyin kept, and of the names and codes: the search indexes
// propose each row that reading the whole table finds.
void TestPinyinSearch::indexesProposeEveryMatch()
{
    QFETCH(QString, table);
    QFETCH(QStringList, alsoIn);
    QFETCH(bool, sampled);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QStringList names;
    for (const auto &[code, name] : Clients)
        names.append(QString::fromUtf8(name));
    // Words of one letter, a last letter found nowhere else, digits and Latin words.
    names << QStringLiteral("阿") << QStringLiteral("X5") << QStringLiteral("吕") << QStringLiteral("Steel 板 Q")
          << QStringLiteral("2024年");
    // These texts are searched as well, alongside the name pieces built below.
    QStringList texts {QStringLiteral("zz"), QStringLiteral("qqq"), QStringLiteral("5x"), QStringLiteral("ST")};
    // Row i gets code C<i>x. Its name, the code's prefix C<i> and pieces of its key are queued as
    // search texts.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const QString key = Pinyin::keyOf(name);
        QVERIFY(
            db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_code, F_name, F_pinyin) VALUES (?, ?, ?)").arg(table),
                             {QStringLiteral("C%1x").arg(i), name, key}));
        texts << name << QStringLiteral("C%1").arg(i);
        // Mixed: the name's first characters, then letters of its initials or of its full pinyin.
        const QStringList words = key.split(u' ', Qt::SkipEmptyParts);
        // For a name whose key is shhx shanghaihuaxin, han = 1 gives 上hhx and 上xin, and han = 2
        // gives 上海hx and 上海xin. Names with an empty key add no mixed texts.
        for (int han = 1; han <= 2 && !words.isEmpty(); ++han)
            texts << name.left(han) + words.first().mid(han) << name.left(han) + words.last().right(3);
        for (const QString &word : key.split(u' ', Qt::SkipEmptyParts)) {
            texts.append(word);
            // Every run of 1 to 3 letters at every offset of each word is searched, as well as the
            // whole word.
            for (int length = 1; length <= 3; ++length)
                for (qsizetype at = 0; at + length <= word.size(); ++at)
                    texts.append(word.mid(at, length));
        }
    }
    // Pieces of the codes: a code's runs of three and more find it through the goods' index.
    for (qsizetype i = 0; i < names.size(); ++i)
        texts << QStringLiteral("C%1x").arg(i) << QStringLiteral("%1x").arg(i);
    // Pieces of the 2024年 name and of the Latin name, which cross digits, characters and spaces.
    texts << QStringLiteral("024") << QStringLiteral("2024") << QStringLiteral("024年") << QStringLiteral("eel 板");
    // Duplicates are dropped, so each text is compared once.
    texts.removeDuplicates();
    // The sample is the process's, taken again for a table of another size.
    for (const TextSearchDef &search : Schema::textSearches())
        CharTokenizer::keepPairSample(search.name, nullptr);
    // The call's result is unused: when sampled is set, it is made only to take the sample from
    // this table.
    if (sampled) {
        TextSearchStats::isCommonNameOrPinyin(db.database(), table, QStringLiteral("F_name"),
                                              QLatin1String(Pinyin::KeyColumn), QStringLiteral("x"));
        // On SQLite the sample must have counted every inserted row: 12 names, the 7 clients and
        // the 5 added ones.
        if (db.database().engine() == Engine::Sqlite) {
            const auto sample
                = CharTokenizer::pairSample(Schema::textSearchOf(table, QLatin1String(Pinyin::KeyColumn))->name);
            QVERIFY(sample);
            QCOMPARE(sample->sampled, int(names.size()));
        }
    }

    const SqlDialect &dialect = db.database().dialect();
    // Builds and runs one query for text, returning the names in F_ID order. scan picks the
    // indexed or the full-scan form, and alsoIn adds columns. A failed query returns ["failed"],
    // so it shows up in the comparison.
    auto found = [&](const QString &text, bool scan, QString *sql) {
        QVariantList params;
        *sql = QStringLiteral("SELECT F_name FROM %1 WHERE ").arg(table)
            + dialect.containsNameOrPinyin(table, QStringLiteral("F_name"), QLatin1String(Pinyin::KeyColumn), text,
                                           &params, scan, alsoIn)
            + QStringLiteral(" ORDER BY F_ID");
        QSqlQuery query(db.database().connection());
        QStringList rows;
        if (!db.data().OpenQuery(query, *sql, params))
            return QStringList {QStringLiteral("failed")};
        while (query.next())
            rows.append(query.value(0).toString());
        return rows;
    };
    for (const QString &text : std::as_const(texts)) {
        QString indexed;
        QString scanned;
        const QStringList proposed = found(text, false, &indexed);
        const QStringList read = found(text, true, &scanned);
        // The indexed SQL is printed before the comparison fails, showing which text and which
        // query differed.
        if (proposed != read)
            qWarning().noquote() << "searched:" << text << "through" << indexed;
        QCOMPARE(proposed, read);
        // On SQLite the indexed form must use MATCH and the scan must not, so the two lists come
        // from different query paths.
        if (db.database().engine() == Engine::Sqlite)
            QVERIFY2(indexed.contains(QStringLiteral(" MATCH ")) && !scanned.contains(QStringLiteral(" MATCH ")),
                     qPrintable(indexed));
    }
    // An empty message list means no query error was reported.
    QVERIFY(db.prompter().messages.isEmpty());
}

// Same QTEST_MAIN and moc include pattern as the main-window tests, for this class.
QTEST_MAIN(TestPinyinSearch)
#include "tst_pinyinsearch.moc"
