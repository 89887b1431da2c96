/*
 * Checks that report templates survive conversion to JSON and back, and that template files are
 * written, read and refused as expected. The first test starts from the list-report fixture and
 * changes band, object, variable and image data. It then requires that serializing the reloaded
 * template gives exactly the same bytes. The second test saves and loads through a temporary
 * directory, then feeds truncated and invalid JSON and checks the error text and what is left in
 * the output template.
 */
#include "ReportFixtures.h"
#include "reports/TemplateJson.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixtures;

class TestTemplateJson : public QObject
{
    Q_OBJECT
private slots:
    void templateJsonIsStable();
    void templateFiles();
};

void TestTemplateJson::templateJsonIsStable()
{
    ReportTemplate report = listReport();
    Band detail = dataBand(BandType::DetailData, QStringLiteral("DetailData1"), QStringLiteral("frxDD"), 6, {});
    detail.masterKey = QStringLiteral("F_cltID");
    // Inserting at index 4 puts the detail band among the fixture's bands, and the reloaded
    // template must keep it at that index, as the masterKey check below confirms.
    report.bands.insert(4, detail);
    report.variables.insert(QStringLiteral("PageMaxRow"), 10);
    report.bands[0].objects[0].frame.sides = Frame::Left | Frame::Bottom;
    report.bands[0].objects[0].font.bold = true;
    report.bands[0].objects[0].alignment = Qt::AlignRight | Qt::AlignTop;
    // Six decimals, while the JSON keeps two: the text must show 12.35, and a second round trip
    // through that rounded value must still give identical bytes.
    report.bands[0].objects[0].left = 12.345678;
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ReportObject image;
    image.kind = ObjectKind::Image;
    image.name = QStringLiteral("Logo");
    image.image = picture;
    report.bands[1].objects.append(image);

    const QByteArray json = TemplateJson::toJson(report);
    QVERIFY(json.contains("\"left\": 12.35"));
    QVERIFY(json.contains("\"type\": \"detailData\""));
    ReportTemplate loaded;
    QString error;
    QVERIFY2(TemplateJson::fromJson(json, loaded, &error), qPrintable(error));
    // Byte equality of the second serialization shows that the output for this template is
    // deterministic.
    QCOMPARE(TemplateJson::toJson(loaded), json);
    QCOMPARE(loaded.bands.size(), report.bands.size());
    QCOMPARE(loaded.bands[0].objects[0].alignment, Qt::AlignRight | Qt::AlignTop);
    QCOMPARE(loaded.bands[0].objects[0].frame.sides, Frame::Left | Frame::Bottom);
    QCOMPARE(loaded.bands[1].objects.last().image.size(), QSize(4, 3));
    QCOMPARE(loaded.bands[4].masterKey, QStringLiteral("F_cltID"));
    QCOMPARE(loaded.variables.value(QStringLiteral("PageMaxRow")).toInt(), 10);
    QCOMPARE(loaded.page, PageSetup());
}

void TestTemplateJson::templateFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frGoodSet.json"));
    QString error;
    QVERIFY2(TemplateJson::save(listReport(), file, &error), qPrintable(error));
    ReportTemplate loaded;
    QVERIFY(TemplateJson::load(file, loaded, &error));
    QCOMPARE(loaded.fileName, file);
    QCOMPARE(loaded.bands.size(), listReport().bands.size());

    // Not a template: a message in Chinese, an empty template, and the file left alone.
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QFile out(broken);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("{\"format\": \"varnel-report\", \"bands\": [");
    out.close();
    QVERIFY(!TemplateJson::load(broken, loaded, &error));
    QVERIFY2(error.startsWith(QStringLiteral("报表模板 broken.json 无法读取")), qPrintable(error));
    // loaded still held the template from the successful load, so this shows that a failed load
    // clears its output instead of keeping old data.
    QVERIFY(loaded.isEmpty());
    // The 38 bytes written above are an unclosed JSON array, and a failed load must neither
    // rewrite nor truncate the file.
    QCOMPARE(QFileInfo(broken).size(), qint64(38));

    QVERIFY(!TemplateJson::fromJson(R"({"format": "varnel-report", "bands": [{"type": "sideBar"}]})", loaded, &error));
    QCOMPARE(error, QStringLiteral("未知的栏类型：sideBar"));
    QVERIFY(!TemplateJson::fromJson(
        R"({"format": "varnel-report", "page": {"width": 20, "leftMargin": 15, "rightMargin": 15}})", loaded, &error));
    QCOMPARE(error, QStringLiteral("报表模板的纸张或页边距无效。"));
}

QTEST_MAIN(TestTemplateJson)
#include "tst_templatejson.moc"
