/*
 * Starts four copies of the program with --init at once on an empty database and checks that
 * together they build the schema once. The database must end with one SchemaInfo row per migration
 * step, and each seeded table must hold exactly its seed rows, with nothing doubled by a copy that
 * lost the race.
 */
#include "db/Migrations.h"
#include "db/SeedData.h"
#include "db/SqlExec.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Rows each table gets from the seed files when a database is made.
QHash<QString, qint64> seededRows()
{
    QHash<QString, qint64> rows;
    // Rows are summed per table, so two seed files for one table add up. Any unreadable file makes
    // the whole result empty, which the test rejects.
    for (const QString &path : SeedData::files()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        rows[root.value(QStringLiteral("table")).toString()] += root.value(QStringLiteral("rows")).toArray().size();
    }
    // The administrator role is granted every permission of the catalogue.
    rows[QStringLiteral("PartLimit")] += rows.value(QStringLiteral("Limits"));
    return rows;
}

} // namespace

// Several copies of the program starting at once on a database nobody has set up yet.
class TestFirstStart : public QObject
{
    Q_OBJECT
private slots:
    void copiesStartingAtOnceMakeOneSchema_data();
    void copiesStartingAtOnceMakeOneSchema();
};

void TestFirstStart::copiesStartingAtOnceMakeOneSchema_data()
{
    // The race is lost only now and then, so it is run a few times.
    QTest::addColumn<int>("round");
    // Ten rounds, each on a new empty database.
    for (int round = 1; round <= 10; ++round)
        QTest::addRow("round %d", round) << round;
}

void TestFirstStart::copiesStartingAtOnceMakeOneSchema()
{
    TestDatabase db(TestDatabase::Start::Empty);
    VARNEL_REQUIRE(db);
    constexpr int Copies = 4;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < Copies; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->setProcessChannelMode(QProcess::MergedChannels);
        // All four copies share one home folder and so start against the same database.
        copies.back()->start(QStringLiteral(VARNEL_CRM_BINARY),
                             {QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--init")});
    }
    for (const auto &copy : copies) {
        // Each copy gets two minutes. If one fails, its merged output is shown.
        QVERIFY(copy->waitForFinished(120000));
        const QByteArray output = copy->readAll();
        QVERIFY2(copy->exitStatus() == QProcess::NormalExit && copy->exitCode() == 0, output.constData());
    }

    QString error;
    QVERIFY2(db.context().connect(&error), qPrintable(error));
    auto count = [&db](const QString &table) {
        QSqlQuery query(db.database().connection());
        // A failed query gives -1, which never equals an expected count.
        return execBound(query, QStringLiteral("SELECT count(*) FROM ") + table) && query.next()
            ? query.value(0).toLongLong()
            : -1;
    };
    // One row per migration step; a step applied by two copies would make this count larger.
    QCOMPARE(count(QStringLiteral("SchemaInfo")), qint64(Migrations::steps().size()));
    const QHash<QString, qint64> seeded = seededRows();
    QVERIFY(!seeded.isEmpty());
    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it) {
        const qint64 rows = count(it.key());
        QVERIFY2(rows == it.value(),
                 qPrintable(QStringLiteral("%1: %2 rows, %3 seeded").arg(it.key()).arg(rows).arg(it.value())));
    }
}

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
