/*
 * Checks without any window how EmployeeRecord saves employee rows and how EmployeePhotos loads
 * picture files. numbersTakenAtSave follows the three-digit code series through a first save, a
 * stale code and a full series. The photo cases each run over a data table: one checks that stored
 * image bytes and file names survive a save and a later change, the other that a loaded file keeps
 * its bytes or is converted to PNG, depending on its format.
 */
#include "db/SqlExec.h"
#include "reference/EmployeeFile.h"
#include "reference/EmployeePhoto.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray picture(const char *format)
{
    // Encodes a plain 102x100 image in the named Qt format. If Qt has no writer for the format the
    // result is empty, which the cases' QVERIFY catches.
    QImage image(102, 100, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestEmployees : public QObject
{
    Q_OBJECT
private slots:
    void numbersTakenAtSave();
    void photoBytesKept_data();
    void photoBytesKept();
    void photoFilesKeptOrConverted_data();
    void photoFilesKeptOrConverted();
};

void TestEmployees::numbersTakenAtSave()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    EmployeeRecord record(db.database());
    Employee e;
    e.name = QStringLiteral("张三");
    // EditMode::New with id 0 takes the next free code at save time; on an empty table that is
    // 001.
    const auto first = record.save(EditMode::New, 0, e);
    QVERIFY(first.outcome.ok);
    QCOMPARE(first.code, QStringLiteral("001"));
    // A number shown in the editor but taken meanwhile is not used twice.
    e.code = QStringLiteral("001");
    // The code held in e is ignored when it is already taken, so the second save gets 002 instead
    // of failing.
    QCOMPARE(record.save(EditMode::New, 0, e).code, QStringLiteral("002"));
    // The unique index refuses a second 002 written by anything else.
    QVERIFY(!db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('002', 'x')")));
    // Clears any message the refused insert left with the prompter.
    db.prompter().clear();
    // A full series is refused, never wrapped to 000.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('999', '末')")));
    // With 999 taken, the next number would need a fourth digit. The save fails with a message and
    // adds no row, so the count stays at three: 001, 002 and 999.
    const auto full = record.save(EditMode::New, 0, e);
    QVERIFY(!full.outcome.ok);
    QVERIFY(!full.outcome.message.isEmpty());
    QCOMPARE(*db.data().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t_employee")), 3);
}

void TestEmployees::photoBytesKept_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("jpg") << "photo.jpg" << picture("JPG");
    QTest::newRow("png") << "photo.png" << picture("PNG");
    QTest::newRow("bmp") << "photo.bmp" << picture("BMP");
    // A GIF as the file holds it (written here as PNG bytes when Qt has no GIF writer).
    QTest::newRow("gif") << "photo.gif" << picture("PNG");
}

void TestEmployees::photoBytesKept()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    TestDatabase db;
    VARNEL_REQUIRE(db);
    EmployeeRecord record(db.database());
    Employee e;
    e.name = QStringLiteral("李四");
    // A full path goes in, and the read-back imagePath is the bare file name.
    e.imagePath = QStringLiteral("/home/user/") + file;
    e.image = bytes;
    const auto saved = record.save(EditMode::New, 0, e);
    QVERIFY(saved.outcome.ok);

    QSqlQuery query(db.database().connection());
    QVERIFY(db.data().OpenQuery(query, QStringLiteral("SELECT * FROM t_employee WHERE F_ID = ?"), {saved.id}));
    QVERIFY(query.next());
    // rowValues reads the SELECT * row and fromValues rebuilds the Employee, so the change below
    // saves every field as it was read back.
    Employee back = Employee::fromValues(rowValues(query));
    // finish() releases the result before the same query object is reused below.
    query.finish();
    QCOMPARE(back.imagePath, file);
    QCOMPARE(back.image, bytes);
    QVERIFY(!QImage::fromData(back.image).isNull());

    // Saving other changes keeps the bytes as they are.
    back.phone = QStringLiteral("123");
    // EditMode::Change with the saved id updates that row in place rather than adding one.
    QVERIFY(record.save(EditMode::Change, saved.id, back).outcome.ok);
    QCOMPARE(*db.data().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t_employee WHERE F_phone = '123'")), 1);
    QVERIFY(db.data().OpenQuery(query, QStringLiteral("SELECT F_empImage FROM t_employee WHERE F_ID = ?"), {saved.id}));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toByteArray(), bytes);
}

void TestEmployees::photoFilesKeptOrConverted_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sameBytes");
    // name is the file name load must report, and sameBytes is whether the loaded bytes must equal
    // the file's.
    QTest::newRow("jpeg") << "a.JPG" << picture("JPG") << "a.JPG" << true;
    QTest::newRow("bitmap") << "b.bmp" << picture("BMP") << "b.bmp" << true;
    // The name follows the content, so whoever reads the name is not misled.
    QTest::newRow("png named jpg") << "c.jpg" << picture("PNG") << "c.png" << true;
    // A format not every copy of the program reads is kept as PNG.
    QTest::newRow("ppm") << "d.ppm" << picture("PPM") << "d.png" << false;
}

void TestEmployees::photoFilesKeptOrConverted()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, sameBytes);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    QFile out(dir.filePath(file));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // load reports failure in error, which stays empty on success.
    const EmployeePhotos::Loaded loaded = EmployeePhotos::load(out.fileName());
    QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
    QCOMPARE(loaded.photo.fileName, name);
    QCOMPARE(loaded.photo.bytes == bytes, sameBytes);
    if (!sameBytes)
        QCOMPARE(EmployeePhotos::formatOf(loaded.photo.bytes), QByteArray("png"));
    // Kept or converted, the photo still decodes at 102x100.
    QCOMPARE(loaded.photo.image().size(), QSize(102, 100));
}

QTEST_MAIN(TestEmployees)
#include "tst_employees.moc"
