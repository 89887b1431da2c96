/*
 * Drives the client list's advanced search through its dialog as a user would. A fixture inserts
 * five clients of two types, some with deal records, and the main window opens on them. Each test
 * clicks the advanced button while a whenShown handler, registered before that click, fills in the
 * modal ClientSearchDialog and then submits or dismisses it. Afterwards the list model, the
 * advanced button's checked state and the status label show which clients matched and whether the
 * advanced mode is on.
 */
#include "clients/ClientListPanel.h"
#include "clients/ClientSearchDialog.h"
#include "db/NoDate.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Names of every row the list model now holds, sorted so that comparisons do not depend on the
// list's own ordering.
QStringList listedNames(MainWindowFixture &f)
{
    QStringList names;
    for (int row = 0; row < f.model()->rowCount(); ++row)
        names.append(f.model()->value(row, QStringLiteral("F_name")).toString());
    names.sort();
    return names;
}

// Fills the database the main window opens: two client types in the code table, five clients and
// deal rows for some of them. It returns false at the first statement that fails, so the test
// stops there.
bool insertFixture(TestDatabase &db)
{
    // Deals: 华信'科技 this month, 华信贸易 one without a date, 恒泰 this month; 华信_公司 none.
    struct Row
    {
        const char *code, *name, *type;
        QDate deal;
    };
    const Row rows[] = {
        {"HX01", "华信'科技", "重点客户", QDate(2026, 12, 1)},
        {"HX02", "华信贸易", "重点客户", noDate()},
        {"HX03", "华信_公司", "重点客户", QDate()},
        {"HX04", "华信电子", "潜在客户", QDate(2026, 12, 2)},
        {"HT01", "恒泰", "重点客户", QDate(2026, 12, 5)},
    };
    if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('clttype', ?), ('clttype', ?)"),
                          {QStringLiteral("重点客户"), QStringLiteral("潜在客户")}))
        return false;
    for (const Row &r : rows) {
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name, F_type) VALUES (?, ?, ?)"),
                              {QString::fromUtf8(r.code), QString::fromUtf8(r.name), QString::fromUtf8(r.type)}))
            return false;
    }
    // Deal rows are keyed by F_cltID, so each client's number is set to its row id before any deal
    // is inserted; the SELECT below then looks that number up by client code.
    if (!db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = F_ID")))
        return false;
    for (const Row &r : rows) {
        // An invalid QDate, as HX03 has, means no deal row at all. HX02's noDate() value is still
        // inserted as a row, which is the deal the fixture's note counts as having no date.
        if (r.deal.isValid()
            && !db.data().RunSQL(QStringLiteral("INSERT INTO t_CJrec (F_cltID, F_date) SELECT F_cltID, ? FROM t_client "
                                                "WHERE F_code = ?"),
                                 {r.deal, QString::fromUtf8(r.code)}))
            return false;
    }
    return true;
}

} // namespace

class TestClientSearchDialog : public QObject
{
    Q_OBJECT
private slots:
    void searchThroughTheDialog();
    void closedDialogLeavesTheList();
};

void TestClientSearchDialog::searchThroughTheDialog()
{
    MainWindowFixture f;
    QVERIFY(f.db.isReady());
    QVERIFY(insertFixture(f.db));
    QVERIFY(f.open());
    QCOMPARE(f.model()->rowCount(), 5);
    auto *advanced = f.window->findChild<QPushButton *>(QStringLiteral("btnAdvanced"));
    auto *note = f.window->findChild<QLabel *>(QStringLiteral("StatusAdvanced"));
    QVERIFY(advanced && note);
    QVERIFY(advanced->isEnabled());
    QVERIFY(note->isHidden());

    bool acted = false;
    // Works on the dialog while it is shown. acted proves the handler ran before the click that
    // opened the dialog returned.
    whenShown<ClientSearchDialog>([&acted](ClientSearchDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtName"));
        QTest::mouseClick(name, Qt::LeftButton);
        typeText(name, QStringLiteral("华信"));
        QVERIFY(chooseWithMouse(dialog.findChild<QComboBox *>(QStringLiteral("cbbtype")), QStringLiteral("重点客户")));
        // Deals up to today (2026-12-11): the row ticked, its "from" bound unticked.
        auto *deals = dialog.findChild<QCheckBox *>(QStringLiteral("chkDate0"));
        auto *from = dialog.findChild<CheckedDateEdit *>(QStringLiteral("dtpfromDate"));
        QVERIFY(deals && from);
        QVERIFY(!from->isEnabled());
        // Clicked eight pixels in from the left edge so that the press lands on the check
        // indicator.
        QTest::mouseClick(deals, Qt::LeftButton, {}, QPoint(8, deals->height() / 2));
        QVERIFY(deals->isChecked());
        QVERIFY(from->isEnabled());
        // Unticking the lower bound leaves only the upper bound, so the search asks for deals up
        // to today with no start.
        QTest::mouseClick(from->checkBox(), Qt::LeftButton, {}, QPoint(8, from->checkBox()->height() / 2));
        QVERIFY(!from->isChecked());
        QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
        acted = true;
    });
    QTest::mouseClick(advanced, Qt::LeftButton);
    QVERIFY(acted);
    // Not the undated deal, not the client without deals, not the other type.
    QCOMPARE(listedNames(f), QStringList {QStringLiteral("华信'科技")});
    // The list now holds a search result, so the advanced button stays pressed and the status
    // label is shown.
    QVERIFY(advanced->isChecked());
    QVERIFY(!note->isHidden());

    // A plain search ends it.
    auto *search = f.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QTest::mouseClick(search, Qt::LeftButton);
    typeText(search, QStringLiteral("x"));
    // Typing in the plain search box brings back all five clients and releases the advanced mode.
    QCOMPARE(f.model()->rowCount(), 5);
    QVERIFY(!advanced->isChecked());
    QVERIFY(note->isHidden());

    // Quotes, % and _ typed are themselves.
    whenShown<ClientSearchDialog>([](ClientSearchDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtName"));
        QTest::mouseClick(name, Qt::LeftButton);
        typeText(name, QStringLiteral("_"));
        // Ctrl+S in the name field submits the search without a click on the search button.
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    });
    QTest::mouseClick(advanced, Qt::LeftButton);
    // Only the name with a literal underscore matches. Read as a LIKE wildcard, _ would have
    // matched every one of the five non-empty names.
    QCOMPARE(listedNames(f), QStringList {QStringLiteral("华信_公司")});

    // Releasing the button returns to the plain list.
    QTest::mouseClick(advanced, Qt::LeftButton);
    QVERIFY(!advanced->isChecked());
    QVERIFY(note->isHidden());
    QCOMPARE(f.model()->rowCount(), 5);
    // No message box was raised anywhere along the way.
    QVERIFY(f.db.prompter().messages.isEmpty());
    f.close();
}

void TestClientSearchDialog::closedDialogLeavesTheList()
{
    MainWindowFixture f;
    QVERIFY(f.db.isReady());
    QVERIFY(insertFixture(f.db));
    QVERIFY(f.open());
    auto *advanced = f.window->findChild<QPushButton *>(QStringLiteral("btnAdvanced"));
    whenShown<ClientSearchDialog>([](ClientSearchDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtName"));
        QTest::mouseClick(name, Qt::LeftButton);
        typeText(name, QStringLiteral("恒泰"));
        // Escape dismisses the dialog, so the typed name is never searched.
        QTest::keyClick(name, Qt::Key_Escape);
    });
    QTest::mouseClick(advanced, Qt::LeftButton);
    // The list keeps all five clients and the advanced mode never turns on.
    QCOMPARE(f.model()->rowCount(), 5);
    QVERIFY(!advanced->isChecked());
    QVERIFY(f.window->findChild<QLabel *>(QStringLiteral("StatusAdvanced"))->isHidden());
    f.close();
}

QTEST_MAIN(TestClientSearchDialog)
#include "tst_clientsearchdialog.moc"
