/*
 * Runs one statistics list as a dialog. The search panel is built from the kind's date ranges and
 * fields, and `filter()` reads it back for `runQuery`, which runs `StatisticsListQuery`'s
 * statement in the grid's `SqlListModel`. Once a query has succeeded (`m_queried`), each query and
 * each change of grouping calls `requestSubtotals`. That runs a grouped statement over the model's
 * own statement on the background reader and fills `m_groupTable` in place of the grid footer.
 * Printing uses the group bands of `StatisticsGroupPrint` when a grouping is chosen and rows
 * exist, and the kind's template otherwise.
 */
#include "StatisticsListWindow.h"

#include "StatisticsGroupPrint.h"
#include "reports/ListWindowCommands.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"

#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/DataServices.h"
#include "core/DateRangeText.h"
#include "core/PickLists.h"
#include "core/Prompter.h"
#include "core/Session.h"
#include "db/BackgroundReader.h"
#include "db/Database.h"
#include "reference/CategoryTreeWindow.h"
#include "reference/GoodsPicker.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EnterAsTab.h"
#include "widgets/GridFooter.h"
#include "widgets/ListGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/SqlListModel.h"
#include "widgets/WindowCommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

StatisticsListWindow::StatisticsListWindow(AppContext &context, StatisticsKind kind, QWidget *parent)
    : ListWindow(context, parent)
    , m_kind(StatisticsListKinds::of(kind))
{
    setObjectName(m_kind.objectName);
    setWindowTitle(m_kind.caption);

    // Ctrl+Q runs the query like the button.
    QToolButton *query = addButton(QStringLiteral("tbQuery"), tr("查询"));
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Q), query);
    connect(query, &QToolButton::clicked, this, &StatisticsListWindow::runQuery);
    addSeparator();
    addMoveButtons(false);
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("tbPrint"), tr("打印"));
    QToolButton *design = addButton(QStringLiteral("tbSet"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("tbExpert"), tr("导出"));
    addSeparator();
    QToolButton *exitButton = addButton(QStringLiteral("tbExit"), tr("退出"));
    connect(print, &QToolButton::clicked, this, &StatisticsListWindow::printList);
    connect(design, &QToolButton::clicked, this, &StatisticsListWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &StatisticsListWindow::exportList);
    connect(exitButton, &QToolButton::clicked, this, &QDialog::reject);
    // Nothing to move in, print or export before the first query.
    EnableNavButtons(this, false);

    grid()->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid()->view()->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(255, 205, 155); }"));
    // The listed table's schema tells its dates from text: a date sorts as stored, which its index
    // serves, rather than in the pinyin order of text, which sorts every row of the range first.
    m_model = ListGrid::attach(
        *grid(), this, context.database(),
        m_kind.records ? RecordManagerKinds::of(*m_kind.records).table : QStringLiteral("t_XSrec"), m_kind.columns);
    // The record count may come later than the rows; this fills the status panel once it is known.
    connect(m_model, &SqlListModel::totalsChanged, this, [this] {
        if (m_model->totalsKnown())
            statusPanel(2)->setText(tr("记录数/") + QString::number(m_model->totalCount()));
    });

    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });

    // Creates `m_grouping`, among other things, so it must run before the connect to `m_grouping`
    // below.
    buildSearchPanel();
    setStatusPanels({150, 150, 100, 50});
    statusPanel(3)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusPanel(3)->setText(AppInfo::MakerName + QStringLiteral("  "));
    // The subtotals per group take the footer's place under the grid while a grouping is chosen.
    m_groupTable = new QTableWidget(this);
    m_groupTable->setObjectName(QStringLiteral("grdGroups"));
    m_groupTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupTable->verticalHeader()->hide();
    m_groupTable->setMaximumHeight(150);
    m_groupTable->hide();
    // The subtotal table goes just under the grid in the window's box layout; with any other
    // layout it is not placed.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->indexOf(grid()) + 1, m_groupTable);
    // A new grouping reruns the subtotals over the current list without querying again.
    connect(m_grouping, &QComboBox::currentIndexChanged, this, &StatisticsListWindow::requestSubtotals);

    resize(789, 542);
    new EnterAsTab(this);
}

StatisticsListWindow::~StatisticsListWindow()
{
    // The subtotal callbacks capture `this`, so reads still queued for this window are cancelled
    // before it goes.
    context().database().background().cancel(this);
}

void StatisticsListWindow::buildSearchPanel()
{
    auto *outer = new QVBoxLayout(filterPanel());
    outer->setContentsMargins(4, 4, 4, 4);
    auto *group = new QGroupBox(filterPanel());
    group->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(group);
    auto *boxes = new QGridLayout(group);

    // Makes the label, the "from" and "to" edits and their row, and returns all three so the
    // caller keeps the edits for `filter()`.
    auto dateRange = [this, group](const QString &label, const char *fromName, const char *toName) {
        auto *from = new CheckedDateEdit(group);
        from->setObjectName(QString::fromLatin1(fromName));
        auto *to = new CheckedDateEdit(group);
        to->setObjectName(QString::fromLatin1(toName));
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label + tr("自"), group));
        row->addWidget(from);
        row->addWidget(new QLabel(tr("至"), group));
        row->addWidget(to);
        row->addStretch();
        return std::tuple {row, from, to};
    };
    int line = 0;
    auto [first, from, to] = dateRange(m_kind.dateLabel, "dtpFromDate", "dtpToDate");
    m_from = from;
    m_to = to;
    boxes->addLayout(first, line++, 0, 1, 6);
    // Only the sales lines have a second range. For other kinds `m_from2` and `m_to2` stay null,
    // and `showEvent` and `filter()` check for that.
    if (!m_kind.secondDateColumn.isEmpty()) {
        auto [second, from2, to2] = dateRange(m_kind.secondDateLabel, "dtpFromDate1", "dtpToDate1");
        m_from2 = from2;
        m_to2 = to2;
        boxes->addLayout(second, line++, 0, 1, 6);
    }
    // The boxes in rows of three, each behind its label.
    for (qsizetype i = 0; i < m_kind.fields.size(); ++i) {
        const StatisticsSearchField &field = m_kind.fields.at(i);
        const int row = line + int(i / 3);
        const int column = int(i % 3) * 2;
        boxes->addWidget(new QLabel(field.label, group), row, column);
        boxes->addWidget(makeBox(field), row, column + 1);
    }
    // 分组 in the free place after the last box.
    const int last = int(m_kind.fields.size());
    m_grouping = new QComboBox(group);
    m_grouping->setObjectName(QStringLiteral("cbbGroup"));
    m_grouping->addItems(StatisticsGroups::choices());
    boxes->addWidget(new QLabel(tr("分    组："), group), line + last / 3, (last % 3) * 2);
    boxes->addWidget(m_grouping, line + last / 3, (last % 3) * 2 + 1);
    // Only the box columns stretch; the labels keep their width.
    for (int column : {1, 3, 5})
        boxes->setColumnStretch(column, 1);
}

QWidget *StatisticsListWindow::makeBox(const StatisticsSearchField &field)
{
    QWidget *box = nullptr;
    QLineEdit *edit = nullptr;
    // Boxes without a list are plain line edits; all the others are editable combos.
    if (field.list == SearchList::None) {
        edit = new QLineEdit(filterPanel());
        box = edit;
    } else {
        auto *combo = new QComboBox(filterPanel());
        combo->setEditable(true);
        // The combo's text is the search text; NoInsert keeps typed text out of the item list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        box = combo;
        DataServices &services = context().data();
        switch (field.list) {
        case SearchList::CodeList:
            fillFromCodeList(services, combo, field.codeList);
            break;
        case SearchList::Employees:
            // The employee list is read again each time the box gets focus, so it reflects the
            // current table.
            refillOnFocus(combo, [&services, combo] {
                FillComboBox(services,
                             QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' GROUP BY F_name "
                                            "ORDER BY F_name"),
                             combo);
            });
            break;
        // The remaining case is `SearchList::Salesmen`.
        default: {
            // The person box offers the operator's salesmen; one restricted to himself gets his name, fixed.
            const auto choices = PickLists::salesmanChoices(services, context().session());
            const bool fixed = context().session().scope() == SalesmanScope::Own;
            showSalesmen(combo, choices ? choices->names : QStringList(), fixed, choices && choices->listed,
                         ListedUse::Filter);
            // Anyone restricted to their own records gets their name already filled in and fixed,
            // so the query always carries it.
            combo->setEditText(fixed ? context().session().CurOperName : QString());
            break;
        }
        }
    }
    box->setObjectName(field.objectName);
    // The key is the field's objectName, which `filter()` puts in `texts` and
    // `StatisticsListQuery::statement` looks up by the same name. The edit itself is stored, even
    // when a holder is returned.
    m_boxes.insert(field.objectName, box);
    // Combos and every other line edit are used as they are. Only the industry and goods-code
    // edits get a pick button beside them.
    if (!edit || (field.objectName != QStringLiteral("edtHangye") && field.objectName != QStringLiteral("cbeGDcode")))
        return box;

    // The industry is picked in the category tree, the goods code in the goods picker.
    auto *holder = new QWidget(filterPanel());
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit, 1);
    auto *pick = new QToolButton(holder);
    pick->setText(QStringLiteral("…"));
    pick->setFocusPolicy(Qt::NoFocus);
    row->addWidget(pick);
    if (field.objectName == QStringLiteral("edtHangye")) {
        pick->setObjectName(QStringLiteral("SpeedButton3"));
        connect(pick, &QToolButton::clicked, this, [this, edit] {
            CategoryTreeWindow window(context(), this);
            window.Prepare(CategoryTreeWindow::Picking);
            // The picker opens on the current text, and its result replaces the box's text.
            edit->setText(window.PickNode(edit->text()));
        });
    } else {
        pick->setObjectName(QStringLiteral("btnGDcode"));
        connect(pick, &QToolButton::clicked, this, [this, edit] {
            GoodsPicker picker(context(), this);
            edit->setText(picker.pickCode(edit->text()));
        });
    }
    return holder;
}

void StatisticsListWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // The dates are set up on the first show only, so a hidden and shown-again window keeps what
    // the user set.
    if (m_shown)
        return;
    m_shown = true;
    // This month up to today, ticked; the receiving dates the same, unticked. Nothing runs yet.
    const QDate today = context().clock().today();
    // Null for the second range when the kind has none.
    for (CheckedDateEdit *date : {m_from, m_to, m_from2, m_to2}) {
        if (date)
            date->setToday(today);
    }
    m_from->setValue(QDate(today.year(), today.month(), 1));
    m_to->setValue(today);
    if (m_from2) {
        m_from2->setValue(QDate(today.year(), today.month(), 1));
        m_to2->setValue(today);
        // The receiving dates are prefilled but unticked, so they add no condition until ticked.
        m_from2->setChecked(false);
        m_to2->setChecked(false);
    }
    grid()->loadLayout(context().data(), m_kind.layoutName);
}

StatisticsFilter StatisticsListWindow::filter() const
{
    StatisticsFilter filter;
    // An unticked edit leaves its bound unset, so `appendRange` adds no condition for it.
    if (m_from->isChecked())
        filter.from = m_from->date();
    if (m_to->isChecked())
        filter.to = m_to->date();
    if (m_from2 && m_from2->isChecked())
        filter.from2 = m_from2->date();
    if (m_to2 && m_to2->isChecked())
        filter.to2 = m_to2->date();
    // Each box is read by its widget type: a line edit's text, or a combo's current, possibly
    // typed, text.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        if (const auto *edit = qobject_cast<const QLineEdit *>(it.value()))
            filter.texts.insert(it.key(), edit->text());
        else if (const auto *combo = qobject_cast<const QComboBox *>(it.value()))
            filter.texts.insert(it.key(), combo->currentText());
    }
    return filter;
}

bool StatisticsListWindow::runQuery()
{
    const SqlCondition list
        = StatisticsListQuery::statement(context().database().dialect(), context().session(), m_kind, filter());
    // The sales lines' first range is on F_FHdate, but the list is sorted by the header's F_date;
    // every other kind sorts by its date column.
    m_model->setSort(
        {{m_kind.dateColumn == QStringLiteral("F_FHdate") ? QStringLiteral("F_date") : m_kind.dateColumn, true}});
    // From the first query on the buttons stay enabled, also when it failed; moving past either end
    // does nothing.
    EnableNavButtons(this, true);
    const bool ok = runList(list);
    // Subtotals only run over a list whose query succeeded; a failed query also clears them.
    m_queried = ok;
    if (ok && m_model->totalsKnown())
        statusPanel(2)->setText(tr("记录数/") + QString::number(m_model->totalCount()));
    else if (ok) // never the count of the query before
        statusPanel(2)->setText(m_model->totalsPending() ? tr("记录数/统计中…") : tr("记录数/"));
    // Also after a failed query, to clear the subtotals of the query before.
    requestSubtotals();
    return ok;
}

StatisticsGrouping StatisticsListWindow::grouping() const
{
    // An empty combo reports -1, which is clamped to None. The index maps to the enum because
    // `choices()` follows its order.
    return StatisticsGrouping(std::max(0, m_grouping->currentIndex()));
}

bool StatisticsListWindow::subtotalsPending() const
{
    return context().database().background().isBusy(this);
}

void StatisticsListWindow::requestSubtotals()
{
    BackgroundReader &reader = context().database().background();
    // A slower earlier read must not overwrite newer subtotals, so it is cancelled before anything
    // else.
    reader.cancel(this);
    m_subtotals.clear();
    const bool grouped = grouping() != StatisticsGrouping::None;
    // Grouped, the subtotal table replaces the footer; with no grouping, or before any successful
    // query, the table is emptied and the read stops here.
    grid()->footer()->setVisible(!grouped);
    m_groupTable->setVisible(grouped);
    m_groupTable->clear();
    m_groupTable->setRowCount(0);
    m_groupTable->setColumnCount(0);
    if (!grouped || !m_queried)
        return;
    // The columns the footer sums, as far as they are the list's own (a stored layout may name others).
    m_summed.clear();
    QStringList summed;
    const QStringList fields = m_model->fieldNames();
    // A layout column is summed only when the model's list has a field of the same name, ignoring
    // case. The model's spelling goes into `summed` and the column into `m_summed`, at the same
    // index.
    for (const GridColumn &column : grid()->columns()) {
        if (column.footerType != FooterType::Sum)
            continue;
        for (const QString &field : fields) {
            if (field.compare(column.fieldName, Qt::CaseInsensitive) == 0) {
                GridColumn sum = column;
                sum.kind = ColumnKind::Number; // shown by its display format
                m_summed.append(sum);
                summed.append(field);
                break;
            }
        }
    }
    // Over the statement the list ran, on the reader's connection, so the window answers meanwhile.
    const SqlCondition statement = StatisticsGroups::subtotals(context().database().dialect(), m_kind, grouping(),
                                                               {m_model->statement(), m_model->parameters()}, summed);
    reader.runAll(this, statement.sql, statement.params, [this](const BackgroundReader::Result &result) {
        // On failure the table stays empty and an error message is shown.
        if (!result.ok) {
            context().prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
            return;
        }
        // `m_summed.size()` tells `read` how many sums each row carries, in the order of `summed`.
        m_subtotals = StatisticsGroups::read(result.rows, m_summed.size());
        showSubtotals();
    });
}

void StatisticsListWindow::showSubtotals()
{
    // The columns are the group caption, the count, then one column per summed column, in
    // `m_summed` order.
    QStringList titles {StatisticsGroups::caption(grouping()), tr("记录数")};
    for (const GridColumn &column : std::as_const(m_summed))
        titles.append(column.caption);
    m_groupTable->setColumnCount(int(titles.size()));
    m_groupTable->setHorizontalHeaderLabels(titles);
    // One row per group plus the grand total as the last row.
    m_groupTable->setRowCount(int(m_subtotals.size()) + 1);
    auto put = [this](int row, const StatisticsGroups::Subtotal &subtotal, const QString &label) {
        m_groupTable->setItem(row, 0, new QTableWidgetItem(label));
        auto *count = new QTableWidgetItem(QString::number(subtotal.count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_groupTable->setItem(row, 1, count);
        for (qsizetype i = 0; i < m_summed.size(); ++i) {
            // A missing sum reads as 0 through `value()`, formatted by the column's display
            // format.
            auto *sum = new QTableWidgetItem(GridFormat::displayText(m_summed.at(i), subtotal.sums.value(i)));
            sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_groupTable->setItem(row, int(i) + 2, sum);
        }
    };
    for (qsizetype row = 0; row < m_subtotals.size(); ++row)
        put(int(row), m_subtotals.at(row), StatisticsGroups::label(m_subtotals.at(row).group));
    put(int(m_subtotals.size()), StatisticsGroups::grandTotal(m_subtotals, m_summed.size()), tr("合  计"));
    m_groupTable->resizeColumnsToContents();
}

bool StatisticsListWindow::printList()
{
    const StatisticsFilter shown = filter();
    // Group bands need rows to print; with no grouping or an empty list, the kind's ordinary
    // template is used.
    if (grouping() != StatisticsGrouping::None && m_model->rowCount() > 0) {
        // The printout's group bands break where the subtotals do.
        Report report;
        // The printout's date text is taken from the search panel as it is now.
        if (!StatisticsGroupPrint::prepare(report, context(), m_kind, grouping(), *m_model,
                                           MakeDateRangeText(shown.from, shown.to))) {
            context().prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
            return false;
        }
        ReportPreview preview(report, context(), this);
        preview.exec();
        return true;
    }
    return ListWindowCommands::printList(context(), this, *m_model, m_kind.templateFile,
                                         MakeDateRangeText(shown.from, shown.to));
}

void StatisticsListWindow::designPrintout()
{
    // Edits the kind's ordinary template, not the grouped printout.
    ListWindowCommands::designPrintout(context(), this, *m_model, m_kind.templateFile);
}

void StatisticsListWindow::exportList()
{
    // Exports the grid as shown, under the kind's export title.
    ListWindowCommands::exportList(context(), this, *grid(), m_kind.exportTitle);
}

void StatisticsListWindow::saveLayout()
{
    // The same layout name `showEvent` loads it from.
    ListWindowCommands::saveLayout(context(), *grid(), m_kind.layoutName);
}
