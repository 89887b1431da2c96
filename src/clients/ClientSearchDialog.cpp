/*
 * Builds the advanced client search dialog and reads its controls back into a ClientSearch. Every
 * text control is stored in m_fields at its ClientSearch::Field slot, by textBox(), by pickBox()
 * or by hand. This lets search() walk the fields in enum order and take the text from whichever
 * kind of control sits there. buildDates() fills three parallel arrays indexed by
 * ClientSearch::Dates. The dialog writes nothing: the search button or Ctrl+S only accepts it, and
 * the caller then calls search().
 */
#include "ClientSearchDialog.h"

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/PickLists.h"
#include "core/Session.h"
#include "reference/CategoryTreeWindow.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/EnterAsTab.h"
#include "widgets/PickListCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

ClientSearchDialog::ClientSearchDialog(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("DlgCltCx"));
    setWindowTitle(tr("客户查询对话框"));
    DataServices &store = context.data();
    const Session &session = context.session();

    // The client's own columns, two to a line.
    auto *columns = new QWidget(this);
    auto *grid = new QGridLayout(columns);
    grid->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    // Lays controls out two to a line. Item `at` goes to row at / 2, with its label in column 0 or
    // 2 and the control just right of it. For example, the third item (at = 2) lands on row 1,
    // label in column 0, control in column 1.
    auto place = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, columns);
        label->setBuddy(control);
        grid->addWidget(label, at / 2, (at % 2) * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, at / 2, (at % 2) * 2 + 1);
        ++at;
    };
    place(tr("客户名称："), textBox(columns, QStringLiteral("edtName"), ClientSearch::Name));
    place(tr("助 记 码："), textBox(columns, QStringLiteral("edtcode"), ClientSearch::Code));
    QComboBox *type = pickBox(columns, QStringLiteral("cbbtype"), ClientSearch::Type);
    fillFromCodeList(store, type, QStringLiteral("clttype"));
    place(tr("客户类型："), type);
    m_industry = new ButtonEdit(columns);
    m_industry->setObjectName(QStringLiteral("edthangye"));
    m_industry->button()->setObjectName(QStringLiteral("btnHangye"));
    // Stored by hand because textBox() only makes plain line edits. search() reads a slot only
    // when its control casts to QLineEdit, QComboBox or QPlainTextEdit.
    m_fields[ClientSearch::Industry] = m_industry;
    connect(m_industry, &ButtonEdit::buttonClicked, this, &ClientSearchDialog::pickIndustry);
    place(tr("行业类别："), m_industry);
    QComboBox *source = pickBox(columns, QStringLiteral("cbblaiyuan"), ClientSearch::Source);
    // Sources are the distinct non-empty names of that code type, in no set order.
    FillComboBox(store,
                 QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = 'laiyuan' "),
                 source);
    place(tr("客户来源："), source);
    QComboBox *country = pickBox(columns, QStringLiteral("cbbcountry"), ClientSearch::Country);
    // Countries keep their stored F_ID order rather than an alphabetical one.
    FillComboBox(store,
                 QStringLiteral("select F_name from t_code where (F_name <> '') and F_type = 'country' order by F_ID"),
                 country);
    place(tr("国    家："), country);
    QComboBox *province = pickBox(columns, QStringLiteral("cbbprovince"), ClientSearch::Province);
    fillFromCodeList(store, province, QStringLiteral("province"));
    place(tr("省份："), province);
    place(tr("城市："), textBox(columns, QStringLiteral("edtcity"), ClientSearch::City));
    place(tr("邮    编："), textBox(columns, QStringLiteral("edtPostcode"), ClientSearch::PostCode));
    place(tr("地    址："), textBox(columns, QStringLiteral("edtaddress"), ClientSearch::Address));
    place(tr("电    话："), textBox(columns, QStringLiteral("edtPhone"), ClientSearch::Phone));
    place(tr("主营产品："), textBox(columns, QStringLiteral("edtgood"), ClientSearch::MainProducts));
    QComboBox *salesman = pickBox(columns, QStringLiteral("cbbEmpname"), ClientSearch::Salesman);
    const auto choices = PickLists::salesmanChoices(store, session);
    // In Own scope the box shows only the operator's name and the query is restricted regardless.
    // Without salesman choices, the box gets no names and is not treated as listed.
    const bool own = session.scope() == SalesmanScope::Own;
    showSalesmen(salesman, choices ? choices->names : QStringList(), own, choices && choices->listed,
                 ListedUse::Filter);
    // The restriction applies whatever the box says; the box only shows it.
    salesman->setEditText(own ? session.CurOperName : QString());
    place(tr("业 务 员："), salesman);
    place(tr("客户需求："), textBox(columns, QStringLiteral("edtxuqiu"), ClientSearch::Needs));

    // The pages: memo, main contact, custom texts.
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcPages"));
    m_memo = new QPlainTextEdit(pages);
    m_memo->setObjectName(QStringLiteral("Mem"));
    // The memo page is a search field too; search() takes its whole plain text.
    m_fields[ClientSearch::Memo] = m_memo;
    pages->addTab(m_memo, tr(" 备注信息 "));

    auto *contact = new QWidget(pages);
    auto *contactGrid = new QGridLayout(contact);
    int contactAt = 0;
    // Uses the same two-to-a-line layout as the client columns, on the contact page's own grid and
    // counter.
    auto placeContact = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, contact);
        label->setBuddy(control);
        contactGrid->addWidget(label, contactAt / 2, (contactAt % 2) * 2, Qt::AlignRight | Qt::AlignVCenter);
        contactGrid->addWidget(control, contactAt / 2, (contactAt % 2) * 2 + 1);
        ++contactAt;
    };
    placeContact(tr("姓    名："), textBox(contact, QStringLiteral("edtLXRname"), ClientSearch::ContactName));
    QComboBox *dept = pickBox(contact, QStringLiteral("cbbLXRdept"), ClientSearch::ContactDept);
    fillFromCodeList(store, dept, QStringLiteral("dept"));
    placeContact(tr("部    门："), dept);
    QComboBox *duty = pickBox(contact, QStringLiteral("cbbLXRduty"), ClientSearch::ContactDuty);
    fillFromCodeList(store, duty, QStringLiteral("duty"));
    placeContact(tr("职    务："), duty);
    placeContact(tr("办公电话："), textBox(contact, QStringLiteral("edtLXRphone"), ClientSearch::ContactPhone));
    placeContact(tr("Q Q："), textBox(contact, QStringLiteral("edtLXRqq"), ClientSearch::ContactQq));
    placeContact(tr("电子信箱："), textBox(contact, QStringLiteral("edtLXRemail"), ClientSearch::ContactEmail));
    // The six contact controls fill rows 0 to 2. Stretching row 3 keeps them at the top of the
    // page.
    contactGrid->setRowStretch(3, 1);
    pages->addTab(contact, tr(" 主联系人 "));

    auto *custom = new QWidget(pages);
    auto *customGrid = new QGridLayout(custom);
    for (int i = 0; i < 5; ++i) {
        // Captions for the five custom texts come from session keys 1 to 5. A blank key falls back
        // to a numbered default caption.
        const QString caption = session.keyValue(i + 1).trimmed();
        auto *box
            = textBox(custom, QStringLiteral("edtZF%1").arg(i + 1), ClientSearch::Field(ClientSearch::Custom1 + i));
        auto *label
            = new QLabel((caption.isEmpty() ? tr("字符项%1").arg(i + 1) : caption) + QStringLiteral("："), custom);
        label->setBuddy(box);
        // Laid out in columns of three: i = 0…2 in columns 0/1 and i = 3, 4 in columns 2/3. For
        // example, i = 4 goes to row 1 with its label in column 2.
        customGrid->addWidget(label, i % 3, (i / 3) * 2, Qt::AlignRight | Qt::AlignVCenter);
        customGrid->addWidget(box, i % 3, (i / 3) * 2 + 1);
    }
    pages->addTab(custom, tr("自定义项 "));

    // In use or not.
    auto *flag = new QGroupBox(this);
    auto *flagGrid = new QGridLayout(flag);
    m_all = new QRadioButton(tr("全    部"), flag);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_inUse = new QRadioButton(tr("正在使用"), flag);
    m_inUse->setObjectName(QStringLiteral("rbInUse"));
    m_notInUse = new QRadioButton(tr("不再使用"), flag);
    m_notInUse->setObjectName(QStringLiteral("rbNotInUse"));
    // Checked by default, matching ClientSearch's default InUseOnly.
    m_inUse->setChecked(true);
    flagGrid->addWidget(m_all, 0, 0);
    flagGrid->addWidget(m_inUse, 0, 1);
    flagGrid->addWidget(m_notInUse, 1, 0);

    auto *buttons = new QDialogButtonBox(this);
    m_searchButton = buttons->addButton(tr("查询(&P)"), QDialogButtonBox::AcceptRole);
    m_searchButton->setObjectName(QStringLiteral("btnSearch"));
    // Neither default nor auto-default, so Enter in a box does not press it. The search is started
    // by the button itself or by Ctrl+S.
    m_searchButton->setDefault(false);
    m_searchButton->setAutoDefault(false);
    QPushButton *close = buttons->addButton(tr("关闭(&C)"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(columns);
    layout->addWidget(pages);
    // buildDates() reads m_context, which is already set in the initializer list.
    layout->addWidget(buildDates());
    layout->addWidget(flag);
    layout->addWidget(buttons);
    new EnterAsTab(this);
}

QLineEdit *ClientSearchDialog::textBox(QWidget *parent, const QString &name, ClientSearch::Field field)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    m_fields[field] = box;
    return box;
}

QComboBox *ClientSearchDialog::pickBox(QWidget *parent, const QString &name, ClientSearch::Field field)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    m_fields[field] = box;
    return box;
}

QWidget *ClientSearchDialog::buildDates()
{
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    const Session &session = m_context.session();
    const QDate today = m_context.clock().today();
    QStringList captions {tr("成交日期"), tr("跟进日期")};
    for (int i = 0; i < 3; ++i) {
        // The three custom date rows take their captions from session keys 9 to 11, with numbered
        // defaults when blank.
        const QString caption = session.keyValue(9 + i).trimmed();
        captions.append(caption.isEmpty() ? tr("日期项%1").arg(i + 1) : caption);
    }
    for (int row = 0; row < ClientSearch::DateCount; ++row) {
        // Row 0's date boxes carry no suffix and later rows carry their number, giving
        // dtpfromDate, dtpfromDate1 … dtpfromDate4.
        const QString suffix = row == 0 ? QString() : QString::number(row);
        auto *tick = new QCheckBox(captions.at(row) + tr("：自"), group);
        tick->setObjectName(QStringLiteral("chkDate%1").arg(row));
        auto *from = new CheckedDateEdit(group);
        from->setObjectName(QStringLiteral("dtpfromDate") + suffix);
        // Each range starts as the current month so far: the first of this month up to today. For
        // example, on the 17th it runs from the 1st to the 17th.
        from->setValue(QDate(today.year(), today.month(), 1));
        auto *to = new CheckedDateEdit(group);
        to->setObjectName(QStringLiteral("dtptoDate") + suffix);
        to->setValue(today);
        // Both dates stay disabled until the row is ticked; the two toggled connections enable and
        // disable them together.
        from->setEnabled(false);
        to->setEnabled(false);
        connect(tick, &QCheckBox::toggled, from, &QWidget::setEnabled);
        connect(tick, &QCheckBox::toggled, to, &QWidget::setEnabled);
        grid->addWidget(tick, row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(new QLabel(tr("至"), group), row, 2);
        grid->addWidget(to, row, 3);
        // All three arrays are indexed by the same ClientSearch::Dates row, which search() relies
        // on when reading them back.
        m_dateRows[row] = tick;
        m_from[row] = from;
        m_to[row] = to;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

void ClientSearchDialog::pickIndustry()
{
    // A picking tree on the stack. It starts from the box's current text, and its answer replaces
    // that text.
    CategoryTreeWindow window(m_context, this);
    window.Prepare(CategoryTreeWindow::Picking);
    m_industry->setText(window.PickNode(m_industry->text()));
    m_industry->setFocus();
}

ClientSearch ClientSearchDialog::search() const
{
    ClientSearch search;
    // A slot left null matches none of the casts (qobject_cast of null is null), so its text stays
    // empty and narrows nothing.
    for (int field = 0; field < ClientSearch::FieldCount; ++field) {
        QWidget *control = m_fields.at(field);
        if (auto *line = qobject_cast<QLineEdit *>(control))
            search.texts[field] = line->text();
        else if (auto *box = qobject_cast<QComboBox *>(control))
            search.texts[field] = box->currentText();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
            search.texts[field] = memo->toPlainText();
    }
    // When neither All nor Not-in-use is ticked, the result is InUseOnly.
    search.inUse = m_all->isChecked() ? ClientSearch::All
        : m_notInUse->isChecked()     ? ClientSearch::NotInUse
                                      : ClientSearch::InUseOnly;
    for (int row = 0; row < ClientSearch::DateCount; ++row) {
        ClientSearch::DateRange &range = search.dates[row];
        // Dates are read even from unticked rows; `active` alone decides whether they apply.
        // editDates and group stay at their defaults because this dialog does not set them.
        range.active = m_dateRows.at(row)->isChecked();
        range.from = m_from.at(row)->value().toDate();
        range.to = m_to.at(row)->value().toDate();
    }
    return search;
}

void ClientSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+S searches from any box, as the button does.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        // Clicking goes through the button box's accepted signal to accept(), the same path as the
        // button. Returning keeps the base class from handling the key too.
        m_searchButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
