/*
 * Shows the reminders in a dialog. The constructor builds the grid over ReminderListModel, its
 * right-click menu and the bottom bar. prepare runs once, on the first show: it reads the day
 * count and the start-up switch, then calls refresh, which puts ReminderQuery's statement on the
 * model. Marking done and postponing gather the chosen reminder ids, run one update through write,
 * and list again. done and closeEvent both lead to writeSettings, which writes the two settings
 * back at most once and only after prepare has read them, so a window never shown leaves the
 * config as it was.
 */
#include "ReminderOverview.h"

#include "ReminderQuery.h"
#include "reports/ListWindowCommands.h"

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/DataServices.h"
#include "core/IniConfig.h"
#include "core/Prompter.h"
#include "core/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The key under which 保存当前设置 saves the grid's column layout and prepare loads it.
const QString LayoutName = QStringLiteral("awokegl1");
const QString TemplateFile = QStringLiteral("frAwokeFx.fr3");

// Fields are Latin-1 names; titles come from UTF-16 literals so the Chinese text is kept as
// written; the width defaults to 80.
GridColumn column(const char *field, const char16_t *title, int width = 80)
{
    return {QString::fromLatin1(field), QString::fromUtf16(title), width};
}

QList<GridColumn> designedColumns()
{
    // The day count (f_num, negative when overdue) comes last, narrower, and is typed as a number.
    GridColumn days = column("f_num", u"天数", 40);
    days.alignment = 2;
    days.kind = ColumnKind::Number;
    return {column("F_code", u"客户编号"),      column("F_name", u"客户名称", 160),
            column("F_type", u"客户类型"),      column("F_HangYe", u"客户行业"),
            column("F_good", u"主营产品"),      column("F_xuqiu", u"客户需求"),
            column("F_empName", u"业务员"),     column("F_awokeDate", u"提醒日期"),
            column("F_awokeTime", u"提醒时间"), column("F_caption", u"事务主题", 120),
            column("F_mem1", u"详细描述", 160), column("F_editDate", u"编辑日期"),
            column("F_operName", u"录入人员"),  days};
}

// The arrows step between 0 and 20; a larger number may be typed.
class DaysBox : public QSpinBox
{
public:
    explicit DaysBox(QWidget *parent)
        : QSpinBox(parent)
    {
        // The range reaches 9999 so a typed value is accepted, while stepBy keeps the arrows
        // within 0 to 20.
        setRange(0, 9999);
    }
    // Above 20 an up step does nothing and a down step moves by `steps`: 25 with one step down
    // gives 24. At 20 or below the result is clamped, so 19 plus 3 steps gives 20.
    void stepBy(int steps) override
    {
        if (value() > 20) {
            if (steps < 0)
                setValue(value() + steps);
            return;
        }
        setValue(std::clamp(value() + steps, 0, 20));
    }
};

// Today's reminders in red; the overdue ones besides on a pale red ground, their subject marked
// "【已过期】" and the days past in the tooltip, so the two are told apart at a glance.
class ReminderListModel : public SqlListModel
{
public:
    using SqlListModel::SqlListModel;

    // Only rows due today (f_num 0) or overdue (f_num below 0) change. A null or positive day
    // count, and every EditRole request, give the base model's value unchanged. For f_num −3 the
    // row gets red text, the pale red ground, the tooltip "已过期 3 天" and the mark before its
    // subject.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role == Qt::EditRole)
            return SqlListModel::data(index, role);
        const QVariant days = value(index.row(), QStringLiteral("f_num"));
        if (days.isNull() || days.toLongLong() > 0)
            return SqlListModel::data(index, role);
        const bool overdue = days.toLongLong() < 0;
        switch (role) {
        case Qt::ForegroundRole:
            return QColor(Qt::red);
        case Qt::BackgroundRole:
            return overdue ? QVariant(ReminderOverview::OverdueBackground) : QVariant();
        case Qt::ToolTipRole:
            return overdue ? QVariant(ReminderOverview::overdueText(-days.toLongLong())) : QVariant(tr("今天到期"));
        case Qt::DisplayRole:
            // The column index is checked against the designed columns, and the field name is
            // matched against F_caption ignoring case. This way only the subject cell gets the
            // mark, whatever its position.
            if (overdue && index.column() < gridColumns().size()
                && gridColumns().at(index.column()).fieldName.compare(QStringLiteral("F_caption"), Qt::CaseInsensitive)
                    == 0)
                return QString(ReminderOverview::OverdueMark + SqlListModel::data(index, role).toString());
            break;
        default:
            break;
        }
        return SqlListModel::data(index, role);
    }
};

} // namespace

const QColor ReminderOverview::OverdueBackground(255, 224, 224);
const QString ReminderOverview::OverdueMark = QStringLiteral("【已过期】");

// Takes a positive count; the model negates f_num before calling it.
QString ReminderOverview::overdueText(qint64 days)
{
    return QStringLiteral("已过期 %1 天").arg(days);
}

ReminderOverview::ReminderOverview(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmAwokeGl"));
    setWindowTitle(tr("业务提醒"));

    auto *title = new QLabel(tr("事务提醒"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    title->setFont(big);

    // Only the table is set here; the statement and its parameters come in refresh.
    m_model = new ReminderListModel(context.database(), this);
    m_model->setTable(QStringLiteral("t_TXrec"));
    m_grid = new DataGrid(this);
    m_grid->view()->setObjectName(QStringLiteral("DBGridEh1View"));
    // Several rows may be selected, so that 已完成 and 推迟 can act on all of them through
    // chosenReminders.
    m_grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setDesignedColumns(designedColumns());
    m_grid->setModel(m_model);

    QTableView *view = m_grid->view();
    // The view shows its own actions as its right-click menu, in the order they are added below.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *columns = new QAction(tr("显示字段列表"), view);
    connect(columns, &QAction::triggered, this, [this] { m_grid->chooseColumns(); });
    auto *save = new QAction(tr("保存当前设置"), view);
    connect(save, &QAction::triggered, this,
            [this] { ListWindowCommands::saveLayout(m_context, *m_grid, LayoutName); });
    auto *locate = new QAction(tr("定位到此客户"), view);
    locate->setObjectName(QStringLiteral("actLocate"));
    connect(locate, &QAction::triggered, this, &ReminderOverview::locateCurrent);
    auto *done = new QAction(tr("已完成"), view);
    done->setObjectName(QStringLiteral("actDone"));
    connect(done, &QAction::triggered, this, &ReminderOverview::markDone);
    // The 推迟 submenu belongs to the dialog and reaches the view through its menuAction.
    auto *later = new QMenu(tr("推迟"), this);
    later->setObjectName(QStringLiteral("mnuPostpone"));
    QAction *tomorrow = later->addAction(tr("明天 9:00"), this, &ReminderOverview::postponeTomorrow);
    tomorrow->setObjectName(QStringLiteral("actTomorrow"));
    QAction *monday = later->addAction(tr("下周一"), this, &ReminderOverview::postponeToMonday);
    monday->setObjectName(QStringLiteral("actMonday"));
    QAction *chosen = later->addAction(tr("选择日期…"), this, &ReminderOverview::postponeToChosenDate);
    chosen->setObjectName(QStringLiteral("actChosenDate"));
    view->addAction(columns);
    view->addAction(save);
    view->addAction(locate);
    auto *separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    view->addAction(done);
    view->addAction(later->menuAction());
    // A double-click does the same as 定位到此客户.
    connect(view, &QAbstractItemView::doubleClicked, this, &ReminderOverview::locateCurrent);

    m_atStart = new QCheckBox(tr("每次启动弹出提醒窗口"), this);
    m_atStart->setObjectName(QStringLiteral("chkAwoke"));
    m_days = new DaysBox(this);
    m_days->setObjectName(QStringLiteral("rceDate"));
    auto *design = new QPushButton(tr("报表设置"), this);
    design->setObjectName(QStringLiteral("btnDesign"));
    m_refresh = new QPushButton(tr("刷新(&R)"), this);
    m_refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *print = new QPushButton(tr("打印(&P)"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto *close = new QPushButton(tr("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(design, &QPushButton::clicked, this, &ReminderOverview::designPrintout);
    connect(m_refresh, &QPushButton::clicked, this, &ReminderOverview::refresh);
    connect(print, &QPushButton::clicked, this, &ReminderOverview::printList);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_atStart);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(tr("提前"), this));
    bottom->addWidget(m_days);
    bottom->addWidget(new QLabel(tr("天"), this));
    bottom->addStretch(1);
    // With auto-default off none of the buttons becomes the default, so Enter in the day box does
    // not press one of them.
    for (QPushButton *button : {design, m_refresh, print, close}) {
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(900, 480);
}

ReminderOverview::~ReminderOverview() = default;

// m_prepared is set before anything else, so later shows do no work and return true even if the
// first list failed. writeSettings also checks this flag before it writes.
bool ReminderOverview::prepare()
{
    if (m_prepared)
        return true;
    m_prepared = true;
    IniConfig &config = m_context.config();
    using ConfigKeys::ReminderAtStart;
    using ConfigKeys::ReminderDays;
    m_atStart->setChecked(config.boolValue(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), false));
    // A negative stored count is read as 0.
    m_days->setValue(std::max(0, config.intValue(ReminderDays.sectionName(), ReminderDays.keyName(), 0)));
    // Only the administrator lists again at once; for others a new day count counts next time.
    m_refresh->setVisible(m_context.session().CurOperCode.toLower() == QStringLiteral("000"));
    const bool ok = refresh();
    m_grid->loadLayout(m_context.data(), LayoutName);
    return ok;
}

bool ReminderOverview::refresh()
{
    // Today comes from the program's clock, not the database's.
    const SqlCondition list = ReminderQuery::statement(m_context.database().dialect(), m_context.session(),
                                                       m_context.clock().today(), m_days->value());
    m_model->setStatement(list.sql, list.params);
    // The overdue first, each part by client.
    m_model->setSort({{QStringLiteral("f_overdue"), false}, {QStringLiteral("F_cltRowID"), true}});
    // On failure the error is shown and the grid keeps whatever it held.
    if (!m_grid->refresh()) {
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return false;
    }
    return true;
}

bool ReminderOverview::isEmpty() const
{
    return m_model->rowCount() == 0;
}

void ReminderOverview::locateCurrent()
{
    // Uses the current row, not the selection.
    const QModelIndex current = m_grid->view()->currentIndex();
    if (!current.isValid())
        return;
    const QVariant client = m_model->value(current.row(), QStringLiteral("F_cltRowID"));
    // The result is Accepted even when the client is missing. A modal dialog then closes, while a
    // non-modal window stays open so further reminders can be located.
    setResult(QDialog::Accepted);
    // A reminder whose client is gone has nothing to go to.
    if (!client.isNull())
        emit locateReminder(client.toLongLong(), m_model->idAt(current.row()));
    if (isModal())
        accept();
}

QList<qint64> ReminderOverview::chosenReminders() const
{
    QList<qint64> ids;
    // Selected rows come first. The current row is used only when nothing is selected, and any −1
    // ids are dropped before the list is returned.
    const QModelIndexList rows = m_grid->view()->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows)
        ids.append(m_model->idAt(row.row()));
    const QModelIndex current = m_grid->view()->currentIndex();
    if (ids.isEmpty() && current.isValid())
        ids.append(m_model->idAt(current.row()));
    ids.removeAll(-1);
    return ids;
}

bool ReminderOverview::write(const SqlCondition &update)
{
    // The return value says whether the update ran. After a successful write, refresh's own result
    // is not passed on.
    if (!m_context.data().RunSQL(update.sql, update.params))
        return false; // said by RunSQL; the list stays as it was
    refresh();
    return true;
}

bool ReminderOverview::markDone()
{
    const QList<qint64> ids = chosenReminders();
    // With nothing chosen, nothing is written and the call returns false.
    return !ids.isEmpty() && write(ReminderQuery::markDone(ids));
}

bool ReminderOverview::postpone(const QDate &date, const std::optional<QString> &time)
{
    const QList<qint64> ids = chosenReminders();
    return !ids.isEmpty() && write(ReminderQuery::postpone(ids, date, time));
}

bool ReminderOverview::postponeTomorrow()
{
    // Only this choice also sets the time. The Monday and chosen-date choices keep each reminder's
    // time.
    return postpone(m_context.clock().today().addDays(1), QStringLiteral("09:00"));
}

bool ReminderOverview::postponeToMonday()
{
    // From a Wednesday this gives the Monday five days on; from a Monday, the next one.
    return postpone(ReminderQuery::nextMonday(m_context.clock().today()), std::nullopt);
}

bool ReminderOverview::postponeToChosenDate()
{
    // The date dialog is not even shown when there is nothing to postpone.
    if (chosenReminders().isEmpty())
        return false;
    const QDate today = m_context.clock().today();
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("frmPostpone"));
    ask.setWindowTitle(tr("推迟到"));
    // Offers tomorrow as the first choice.
    auto *date = new QDateEdit(today.addDays(1), &ask);
    date->setObjectName(QStringLiteral("dtpPostpone"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    // OK is checked here rather than connected straight to accept, so a past date keeps the dialog
    // open with its date focused. Today itself is allowed.
    connect(buttons, &QDialogButtonBox::accepted, &ask, [this, &ask, date, today] {
        // Moved on, never back: a day before today would leave it overdue.
        if (date->date() < today) {
            m_context.prompter().ShowMess(tr("推迟的日期不能早于今天！"), MessageKind::Warning);
            date->setFocus();
            return;
        }
        ask.accept();
    });
    auto *layout = new QVBoxLayout(&ask);
    layout->addWidget(new QLabel(tr("提醒日期："), &ask));
    layout->addWidget(date);
    layout->addWidget(buttons);
    if (ask.exec() != QDialog::Accepted)
        return false;
    // `date` belongs to `ask`, which is still in scope, so its value can be read after exec.
    return postpone(date->date(), std::nullopt);
}

void ReminderOverview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every show calls prepare, but only the first does any work.
    prepare();
}

void ReminderOverview::writeSettings()
{
    // done and closeEvent can both run for one closing; the flag makes sure the settings are
    // written once.
    if (m_settingsWritten || !m_prepared)
        return;
    m_settingsWritten = true;
    IniConfig &config = m_context.config();
    using ConfigKeys::ReminderAtStart;
    using ConfigKeys::ReminderDays;
    config.setBool(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), m_atStart->isChecked());
    config.setValue(ReminderDays.sectionName(), ReminderDays.keyName(), m_days->value());
}

// Accept, reject and the Close button all end here.
void ReminderOverview::done(int result)
{
    writeSettings();
    QDialog::done(result);
}

void ReminderOverview::closeEvent(QCloseEvent *event)
{
    writeSettings();
    QDialog::closeEvent(event);
}

// The printout takes the model's rows and the frAwokeFx.fr3 template.
void ReminderOverview::printList()
{
    ListWindowCommands::printList(m_context, this, *m_model, TemplateFile, {});
}

void ReminderOverview::designPrintout()
{
    ListWindowCommands::designPrintout(m_context, this, *m_model, TemplateFile);
}
