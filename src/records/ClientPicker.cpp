/*
 * Shows the clients in a modal dialog for choosing one. Each search box keystroke, the find button
 * and each change in the value-list panel run RefreshList. RefreshList builds the filter,
 * including whether the name and address are common, gets the statement from ClientPickQuery, runs
 * it in the grid and makes the first row current when none is. choose stores the current row as
 * m_chosen and accepts the dialog, and PickClient returns that row. The grid layout is stored and
 * loaded under "dlgcltrecxz".
 */
#include "ClientPicker.h"

#include "ClientPickQuery.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "db/Pinyin.h"
#include "db/Schema.h"
#include "db/TextSearchStats.h"
#include "widgets/DataGrid.h"
#include "widgets/ListGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

ClientPicker::ClientPicker(AppContext &context, PickTarget target, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_target(target)
{
    setObjectName(QStringLiteral("DLGcltRecXZ"));
    setWindowTitle(tr("客户档案记录选择"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *bar = new QHBoxLayout;
    auto *toggle = new QToolButton(this);
    toggle->setObjectName(QStringLiteral("SpeedButton4"));
    toggle->setAutoRaise(true);
    // The button at the left shows or hides the value-list panel.
    toggle->setText(QStringLiteral("◀"));
    bar->addWidget(toggle);
    auto addBox = [this, bar](const QString &label, const char *name) {
        auto *caption = new QLabel(label, this);
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(box);
        bar->addWidget(caption);
        bar->addWidget(box, 1);
        // Every keystroke in any search box re-runs the list.
        connect(box, &QLineEdit::textChanged, this, &ClientPicker::RefreshList);
        return box;
    };
    m_name = addBox(tr("姓    名："), "edtName");
    m_code = addBox(tr("档案编号："), "edtCode");
    m_address = addBox(tr("住    址："), "edtJTaddress");
    auto *find = new QPushButton(tr("查询(F8)"), this);
    find->setObjectName(QStringLiteral("sbFind"));
    bar->addWidget(find);
    connect(find, &QPushButton::clicked, this, &ClientPicker::RefreshList);

    m_values = new ValueListPanel(context.data(), this);
    m_values->setKinds(ClientPickQuery::listKinds());
    m_values->list()->setHorizontalHeaderLabels({QString(), tr("查询类型")});
    m_values->setMinimumWidth(135);
    connect(m_values, &ValueListPanel::changed, this, &ClientPicker::RefreshList);
    connect(toggle, &QToolButton::clicked, this, [this] { m_values->setVisible(!m_values->isVisible()); });

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The picker's list of t_client in the designed columns.
    m_model = ListGrid::attach(*m_grid, this, context.database(), QStringLiteral("t_client"),
                               ClientPickQuery::designedColumns(), {{QStringLiteral("F_code"), true}});
    // Activating a row chooses it at once.
    connect(m_grid, &DataGrid::rowActivated, this, &ClientPicker::choose);
    ListGrid::addLayoutMenu(*m_grid, this, [this] { saveLayout(); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_values);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({135, 540});

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    // Enter in the search boxes must not close the dialog through a default button.
    for (QPushButton *button : {find, ok, close, m_values->refreshButton()})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ClientPicker::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(681, 473);

    // Loaded before loadKind(0) so the first run already uses the saved layout.
    m_grid->loadLayout(context.data(), QStringLiteral("dlgcltrecxz"));
    // Loading the client types selects "全部" and runs the list once.
    m_values->loadKind(0);
}

ClientPicker::~ClientPicker() = default;

std::optional<QVariantMap> ClientPicker::PickClient(AppContext &context, PickTarget target, QWidget *parent)
{
    // Returns nothing when the picker is closed or when it is accepted with no chosen row.
    ClientPicker picker(context, target, parent);
    if (picker.exec() != QDialog::Accepted || picker.chosen().isEmpty())
        return std::nullopt;
    return picker.chosen();
}

ClientPickFilter ClientPicker::filter() const
{
    ClientPickFilter filter;
    filter.name = m_name->text();
    filter.code = m_code->text();
    filter.address = m_address->text();
    const QString clients = QStringLiteral("t_client");
    // Both commonness checks query the database again on every refresh. The trimmed texts are
    // checked, the same texts that statement searches for.
    filter.commonName = TextSearchStats::isCommonNameOrPinyin(m_context.database(), clients, QStringLiteral("F_name"),
                                                              QLatin1String(Pinyin::KeyColumn), filter.name.trimmed());
    filter.commonAddress = TextSearchStats::isCommon(m_context.database(), clients, QStringLiteral("F_address"),
                                                     filter.address.trimmed());
    // The panel's kind index and its selected value; an empty value narrows nothing.
    filter.listKind = m_values->kind();
    filter.listValue = m_values->selectedValue();
    return filter;
}

bool ClientPicker::RefreshList()
{
    const SqlCondition list = ClientPickQuery::statement(m_context.database().dialect(), m_context.session(), filter());
    // Totals::Later is passed, and a failed run returns false without changing the current row.
    if (!ListGrid::run(*m_grid, m_context.prompter(), list, DataGrid::Totals::Later))
        return false;
    // The first row becomes current only when no row is, so a row already current stays current.
    if (m_model->rowCount() > 0 && !m_grid->view()->currentIndex().isValid())
        m_grid->view()->setCurrentIndex(m_model->index(0, 0));
    return true;
}

bool ClientPicker::choose()
{
    const QModelIndex current = m_grid->view()->currentIndex();
    // Refuses on an empty list or when no row is current, and leaves the dialog open.
    if (m_model->rowCount() == 0 || !current.isValid())
        return false;
    // The row's values keyed as Schema::spelledAsSchema gives them for t_client.
    m_chosen = Schema::spelledAsSchema(QStringLiteral("t_client"), m_model->rowValues(current.row()));
    accept();
    return true;
}

void ClientPicker::keyPressEvent(QKeyEvent *event)
{
    // The list ignores Enter and hands it up here; in the list it chooses, as in the goods picker.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_grid->view()) {
        choose();
        return;
    }
    // Every other key, and Enter outside the list, goes to the normal dialog handling.
    QDialog::keyPressEvent(event);
}

void ClientPicker::saveLayout()
{
    // Asks first; only Yes stores the layout, under the name the constructor loads.
    if (m_context.prompter().ShowMess(tr("真的要保存当前网格设置吗？"), MessageKind::Confirm) == Prompter::Yes)
        m_grid->saveLayout(m_context.data(), QStringLiteral("dlgcltrecxz"));
}
