/*
 * Shows one kind of record as a list window, with a toolbar, a filter bar, a value panel beside
 * the grid and a status bar. Every filter widget and the value panel call RefreshList. RefreshList
 * reads the widgets into a RecordManagerFilter, asks RecordManagerQuery for the list and count
 * statements and hands them to runList. Nothing runs before the first show: that show sets the
 * dates and m_shown, then loads the first value kind, which starts the first run. A background
 * check for records without a client may set m_everyRecordHasClient later and swap in the
 * inner-join statement. Saves in the editor rerun the list and reselect the saved row.
 */
#include "RecordManagerWindow.h"

#include "reports/ListWindowCommands.h"

#include "ManagerRecordEditor.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/DataServices.h"
#include "core/DateRangeText.h"
#include "core/Prompter.h"
#include "db/BackgroundReader.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EnterAsTab.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/GridLayouts.h"
#include "widgets/ListGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

RecordManagerWindow::RecordManagerWindow(AppContext &context, ManagerKind kind, QWidget *parent)
    : ListWindow(context, parent)
    , m_kind(RecordManagerKinds::of(kind))
{
    setObjectName(m_kind.objectName);
    setWindowTitle(m_kind.caption);

    QToolButton *add = addButton(QStringLiteral("tbNew"), tr("新增"));
    QToolButton *edit = addButton(QStringLiteral("tbEdit"), tr("修改"));
    QToolButton *remove = addButton(QStringLiteral("tbDel"), tr("删除"));
    addSeparator();
    addMoveButtons(true);
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("tbPrint"), tr("打印"));
    QToolButton *design = addButton(QStringLiteral("tbset"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("tbExport"), tr("导出"));
    addSeparator();
    QToolButton *exitButton = addButton(QStringLiteral("tbExit"), tr("退出"));
    setRoleButton(Role::New, add);
    setRoleButton(Role::Change, edit);
    setRoleButton(Role::Delete, remove);
    connect(add, &QToolButton::clicked, this, &RecordManagerWindow::addRecord);
    connect(edit, &QToolButton::clicked, this, &RecordManagerWindow::editRecord);
    connect(remove, &QToolButton::clicked, this, &RecordManagerWindow::deleteRecord);
    connect(print, &QToolButton::clicked, this, &RecordManagerWindow::printList);
    connect(design, &QToolButton::clicked, this, &RecordManagerWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &RecordManagerWindow::exportList);
    connect(exitButton, &QToolButton::clicked, this, &QDialog::reject);

    grid()->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid()->view()->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(255, 205, 155); }"));
    // The model is bound to the grid with the kind's designed columns here, but it gets no
    // statement until RefreshList or the stray-record callback sets one.
    m_model = ListGrid::attach(*grid(), this, context.database(), m_kind.table, m_kind.columns);
    // Activating a row goes through the edit button only when that button is enabled, so whatever
    // disables tbEdit also stops activation.
    connect(grid(), &DataGrid::rowActivated, this, [this] { clickIfEnabled(button(QStringLiteral("tbEdit"))); });
    connect(m_model, &SqlListModel::totalsChanged, this, &RecordManagerWindow::showCount);
    // This starts before the first show, so the result may arrive either before or after m_shown
    // is set; the callback handles both.
    lookForStrayRecords();

    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });

    buildFilterBar();
    // The value panel sits left of the grid, behind a splitter.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // The grid's index is kept so the splitter takes its exact place and stretch in the vertical
    // layout once the grid moves into it.
    const int at = layout->indexOf(grid());
    layout->removeWidget(grid());
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->addWidget(buildValuePanel());
    splitter->addWidget(grid());
    splitter->setStretchFactor(1, 1);
    // The left size of 135 matches the value panel's minimum width.
    splitter->setSizes({135, 585});
    layout->insertWidget(at, splitter, 1);

    // Panel 2 holds the record count (see showCount) and panel 3 holds the maker name,
    // right-aligned.
    setStatusPanels({150, 150, 100, 50});
    statusPanel(3)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusPanel(3)->setText(AppInfo::MakerName + QStringLiteral("  "));
    resize(720, 500);
    new EnterAsTab(this);
}

RecordManagerWindow::~RecordManagerWindow()
{
    // The reader must not deliver the look for stray records to a window that is gone.
    context().database().background().cancel(this);
}

void RecordManagerWindow::buildFilterBar()
{
    auto *bar = new QHBoxLayout(filterPanel());
    bar->setContentsMargins(4, 4, 4, 4);
    auto *toggle = new QToolButton(filterPanel());
    toggle->setObjectName(QStringLiteral("SpeedButton2"));
    toggle->setText(QStringLiteral("◀"));
    toggle->setAutoRaise(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    // The arrow follows the panel's visibility: ◀ while it is shown, ▶ while it is hidden.
    connect(toggle, &QToolButton::clicked, this, [this, toggle] {
        m_panel->setVisible(!m_panel->isVisible());
        toggle->setText(m_panel->isVisible() ? QStringLiteral("◀") : QStringLiteral("▶"));
    });

    m_field = new QComboBox(filterPanel());
    m_field->setObjectName(QStringLiteral("ComboBox1"));
    m_field->setEditable(true);
    m_field->setInsertPolicy(QComboBox::NoInsert);
    for (const ManagerTextField &field : m_kind.textFields)
        m_field->addItem(field.caption);
    // With no item chosen, filter() finds no field for the empty text, so textField is -1 and no
    // text condition is added.
    m_field->setCurrentIndex(-1);
    m_text = new QLineEdit(filterPanel());
    m_text->setObjectName(QStringLiteral("Edit1"));
    m_from = new CheckedDateEdit(filterPanel());
    m_from->setObjectName(QStringLiteral("dtpFromDate"));
    m_to = new CheckedDateEdit(filterPanel());
    m_to->setObjectName(QStringLiteral("dtpToDate"));
    auto *find = new QToolButton(filterPanel());
    find->setObjectName(QStringLiteral("SpeedButton1"));
    find->setText(tr("查询"));

    bar->addWidget(toggle);
    bar->addWidget(new QLabel(tr("查询类型："), filterPanel()));
    bar->addWidget(m_field);
    bar->addWidget(new QLabel(tr("查询内容："), filterPanel()));
    bar->addWidget(m_text, 1);
    bar->addWidget(new QLabel(m_kind.dateLabel, filterPanel()));
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(tr("至"), filterPanel()));
    bar->addWidget(m_to);
    bar->addWidget(find);

    // A new field kind empties the text; the change of the text runs the list, an empty text
    // staying empty runs nothing.
    connect(m_field, &QComboBox::currentIndexChanged, m_text, &QLineEdit::clear);
    connect(m_text, &QLineEdit::textChanged, this, &RecordManagerWindow::RefreshList);
    for (CheckedDateEdit *date : {m_from, m_to}) {
        // Ticking or unticking a bound adds or drops that bound, so the list reruns at once.
        connect(date->checkBox(), &QCheckBox::toggled, this, &RecordManagerWindow::RefreshList);
        connect(date->dateEdit(), &QDateEdit::dateChanged, this, [this, date] {
            // A date change in an unticked edit leaves the filter as it was, so it runs nothing.
            if (date->isChecked())
                RefreshList();
        });
    }
    connect(find, &QToolButton::clicked, this, &RecordManagerWindow::RefreshList);
}

QWidget *RecordManagerWindow::buildValuePanel()
{
    m_panel = new ValueListPanel(context().data(), this);
    m_panel->setObjectName(QStringLiteral("Panel3"));
    m_panel->setMinimumWidth(135);
    m_panel->kindBox()->setEditable(true);
    m_panel->kindBox()->setInsertPolicy(QComboBox::NoInsert);
    QList<ValueListKind> kinds;
    for (int i = 0; i < m_kind.listKinds.size(); ++i) {
        // The statements are built once, with the session as it is now, so the salesman
        // restriction for goods names is fixed for the life of the window.
        const SqlCondition source = RecordManagerQuery::valueListSource(context().session(), m_kind, i);
        const ManagerListKind &list = m_kind.listKinds.at(i);
        kinds.append(
            {list.caption, list.title, source.sql, source.params, list.goodsNames ? QString() : list.codeList});
    }
    m_panel->setKinds(kinds);
    // Before the window is shown the list does not run; showing it loads the first kind.
    connect(m_panel, &ValueListPanel::changed, this, &RecordManagerWindow::RefreshList);
    return m_panel;
}

void RecordManagerWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // Only the first show sets the dates and loads; a later show keeps the operator's filter and
    // list.
    if (m_shown)
        return;
    // This month from its first day to today; the list runs once, from LoadValueList (it does not
    // run before m_shown).
    const QDate today = context().clock().today();
    for (CheckedDateEdit *date : {m_from, m_to})
        date->setToday(today);
    m_from->setValue(QDate(today.year(), today.month(), 1));
    m_to->setValue(today);
    // The layout and the code lists the first kind of values may show, in one round trip to a
    // distant server.
    const ReadAhead ahead(context().database().connection(),
                          {GridLayouts::loadStatement(context().database().dialect(), m_kind.layoutName),
                           context().data().codeListsRead()});
    grid()->loadLayout(context().data(), m_kind.layoutName);
    // m_shown must be set before LoadValueList, or the RefreshList that the load leads to would
    // return at once.
    m_shown = true;
    LoadValueList(0);
}

// Records whose client is gone are rare; without any, a sort by a client column may read the
// clients in that order (an inner join) instead of sorting every record. The reader looks once
// while the window opens, and the list takes the faster statement from then on.
void RecordManagerWindow::lookForStrayRecords()
{
    context().database().background().run(
        this, RecordManagerQuery::strayRecordCheck(m_kind), {}, [this](const BackgroundReader::Result &result) {
            // A failed read or any stray record leaves the flag false, so the list keeps its left
            // join.
            if (!result.ok || result.row.value(0).toLongLong() != 0)
                return;
            m_everyRecordHasClient = true;
            // Before the first show, filter() picks up the flag on the first run. After it, only
            // the statements are replaced, with the current filter, without resetting the sort.
            if (!m_shown)
                return;
            const RecordManagerFilter chosen = filter();
            const SqlDialect &dialect = context().database().dialect();
            const SqlCondition list = RecordManagerQuery::RefreshList(dialect, context().session(), m_kind, chosen);
            m_model->setStatement(list.sql, list.params);
            // When countedList gives nothing (client conditions together with a date range), no
            // totals statement is set here.
            if (const auto counted = RecordManagerQuery::countedList(dialect, context().session(), m_kind, chosen))
                m_model->setTotalsStatement(counted->sql, counted->params);
        });
}

RecordManagerFilter RecordManagerWindow::filter() const
{
    RecordManagerFilter filter;
    filter.everyRecordHasClient = m_everyRecordHasClient;
    if (m_from->isChecked())
        filter.from = m_from->date();
    if (m_to->isChecked())
        filter.to = m_to->date();
    // A typed text that names no field kind is none.
    filter.textField = m_field->findText(m_field->currentText(), Qt::MatchExactly);
    filter.text = m_text->text();
    // A kind of -1 leaves listValue empty, which the query treats as "全部".
    filter.listKind = m_panel->kind();
    if (filter.listKind >= 0)
        filter.listValue = m_panel->selectedValue();
    return filter;
}

bool RecordManagerWindow::RefreshList()
{
    if (!m_shown)
        return false;
    const RecordManagerFilter chosen = filter();
    const SqlDialect &dialect = context().database().dialect();
    const SqlCondition list = RecordManagerQuery::RefreshList(dialect, context().session(), m_kind, chosen);
    // Back in date order, as every run of the list is.
    m_model->setSort({{QStringLiteral("F_date"), true}});
    ++m_refreshes;
    const bool ok = runList(list, RecordManagerQuery::countedList(dialect, context().session(), m_kind, chosen));
    // The count panel is refreshed only on success, while listRefreshed is sent either way.
    if (ok)
        showCount();
    emit listRefreshed();
    return ok;
}

void RecordManagerWindow::LoadValueList(int listKind)
{
    // With the box's signals blocked, setting its index triggers no load of its own, so loadKind
    // makes the only load.
    const QSignalBlocker blocker(m_panel->kindBox());
    m_panel->kindBox()->setCurrentIndex(listKind);
    m_panel->loadKind(listKind);
}

void RecordManagerWindow::showCount()
{
    // A count over every record takes seconds at a million: the bar says it is coming rather than
    // keep the count of the list before.
    if (m_model->totalsKnown())
        statusPanel(2)->setText(tr("记录数：") + QString::number(m_model->totalCount()));
    else
        statusPanel(2)->setText(m_model->totalsPending() ? tr("记录数：统计中…") : tr("记录数："));
}

void RecordManagerWindow::openEditor(EditMode mode)
{
    // The editor lives on the stack, so the connection below ends with it.
    ManagerRecordEditor editor(context(), m_kind, cursor(), this);
    DispFormPos(&editor, FormPosition::Editor, this);
    connect(&editor, &ManagerRecordEditor::recordSaved, this, [this](qint64 id) {
        RefreshList();
        // The saved record becomes the current one when the filter shows it.
        grid()->selectIds({id}, id);
    });
    // New opens on an empty map; Change opens on the cursor's current row.
    editor.OpenEditor(mode, mode == EditMode::Change ? cursor()->current() : QVariantMap());
}

void RecordManagerWindow::addRecord()
{
    openEditor(EditMode::New);
}

void RecordManagerWindow::editRecord()
{
    // A negative position means no current row even when the model has rows.
    if (m_model->rowCount() == 0 || cursor()->position() < 0) {
        context().prompter().ShowMess(tr("此表为空，没有记录需要修改！"), MessageKind::Error);
        return;
    }
    openEditor(EditMode::Change);
}

void RecordManagerWindow::deleteRecord()
{
    const QVariantMap current = cursor()->current();
    // Unlike edit, delete returns without a message when there is no row.
    if (m_model->rowCount() == 0 || current.isEmpty())
        return;
    if (context().prompter().ShowMess(m_kind.deleteQuestion(current), MessageKind::Confirm) == Prompter::No)
        return;
    // The record is deleted by the grid's current id, not by the row map shown in the question,
    // and the list reruns only when the delete succeeds.
    if (context().data().DeleteRecord(m_kind.table, grid()->currentId()))
        RefreshList();
}

QString RecordManagerWindow::dateRangeText() const
{
    // Unticked bounds are missing in the filter, so the printed range matches what the list
    // actually filtered on.
    const RecordManagerFilter shown = filter();
    return MakeDateRangeText(shown.from, shown.to);
}

bool RecordManagerWindow::printList()
{
    // Printing works from the model's rows and the kind's template file; export below works from
    // the grid with the export title.
    return ListWindowCommands::printList(context(), this, *m_model, m_kind.templateFile, dateRangeText());
}

void RecordManagerWindow::designPrintout()
{
    ListWindowCommands::designPrintout(context(), this, *m_model, m_kind.templateFile);
}

void RecordManagerWindow::exportList()
{
    ListWindowCommands::exportList(context(), this, *grid(), m_kind.exportTitle);
}

void RecordManagerWindow::saveLayout()
{
    ListWindowCommands::saveLayout(context(), *grid(), m_kind.layoutName);
}
