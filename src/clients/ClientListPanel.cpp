/*
 * Shows the t_client list in a grid, with a search bar above it and, on the left, a tab widget
 * holding an industry tree and a value list. Every change to the search text, search field,
 * disabled check box, tree node or value list runs RefreshClientList, which builds a ClientFilter
 * from those controls, asks ClientQuery for the list statement and an optional count statement,
 * and opens both through openStatement. Counting waits for a 150 ms single-shot timer that each
 * open restarts, and the result reaches the count label through totalsChanged. An advanced search
 * replaces the filter until the next plain refresh, and setAdvanced keeps the button's checked
 * state and colour in step with it.
 */
#include "ClientListPanel.h"

#include "ClientSearchDialog.h"

#include "core/AppContext.h"
#include "core/CategoryTree.h"
#include "core/Prompter.h"
#include "db/Pinyin.h"
#include "db/TextSearchStats.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayouts.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds each tree node's category path; filter reads it for the industry, and loadTree uses it to
// find the node again after a reload.
constexpr int PathRole = Qt::UserRole + 1;

// The client grid as designed, used while cfg_Grid holds no "clientmain" rows.
QList<GridColumn> designedClientColumns()
{
    // 29 field-and-caption pairs, followed by the eleven custom columns, which get no caption
    // here: 40 columns in all.
    const QStringList pairs {
        "F_code",     "客户编号",   "F_name",     "客户名称", "F_type",     "客户类型", "F_hangye",   "行业类别",
        "F_laiyuan",  "客户来源",   "F_country",  "国家",     "F_province", "省份",     "F_city",     "城市",
        "F_address",  "地址",       "F_postcode", "邮编",     "F_phone",    "电话",     "F_fax",      "传真",
        "F_homepage", "网址",       "F_email",    "电子信箱", "F_enrol",    "法人代表", "F_khbank",   "开户银行",
        "F_bankcode", "银行帐号",   "F_good",     "主营产品", "F_xuqiu",    "客户需求", "F_shuihao",  "税号",
        "F_mem",      "备注信息",   "F_empName",  "业务员",   "F_LXRname",  "主联系人", "F_LXRdept",  "联系部门",
        "F_LXRduty",  "联系人职务", "F_LXRphone", "联系电话", "F_LXRqq",    "联系QQ",   "F_LXRemail", "联系信箱",
        "F_editdate", "编辑日期"};
    QList<GridColumn> columns;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        columns.append({pairs.at(i), pairs.at(i + 1)});
    for (const char *custom :
         {"F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5", "F_SZ1", "F_SZ2", "F_SZ3", "F_RQ1", "F_RQ2", "F_RQ3"})
        columns.append({QString::fromLatin1(custom), QString()});
    return columns;
}

} // namespace

ClientListPanel::ClientListPanel(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    m_model = new SqlListModel(context.database(), this);
    m_model->setTable(QStringLiteral("t_client"));
    // Rows whose F_useFlag is true are drawn red; the rest keep the default colour.
    m_model->setRowColour([](const SqlListModel &model, int row) -> std::optional<QColor> {
        if (model.value(row, QStringLiteral("F_useFlag")).toBool())
            return QColor(Qt::red);
        return std::nullopt;
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->view()->setObjectName(QStringLiteral("DBGridEh1View"));
    m_grid->setDesignedColumns(designedClientColumns());
    m_grid->setModel(m_model);

    // Counting a million clients takes a moment: the first screen shows at once, the count when the
    // typing pauses, read on the background connection; the next keystroke cancels it.
    m_totals = new QTimer(this);
    m_totals->setSingleShot(true);
    // Each openStatement restarts the timer, so refreshes less than 150 ms apart end in a single
    // count request.
    m_totals->setInterval(150);
    connect(m_totals, &QTimer::timeout, m_model, &SqlListModel::requestTotals);
    connect(m_model, &SqlListModel::totalsChanged, this, &ClientListPanel::showCount);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCLTnum"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    buildSearchPanel();
    buildNavigation();

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_grid);
    rightLayout->addWidget(m_count);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_navigation);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The tree and value list start 190 wide; extra width goes to the grid side.
    splitter->setSizes({190, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_searchPanel);
    layout->addWidget(splitter, 1);

    connect(m_grid, &DataGrid::currentRecordChanged, this, &ClientListPanel::currentClientChanged);
}

ClientListPanel::~ClientListPanel() = default;

QWidget *ClientListPanel::navigation() const
{
    return m_navigation;
}

void ClientListPanel::buildSearchPanel()
{
    m_searchPanel = new QWidget(this);
    // Extra height goes to the grid, never to the search bar.
    m_searchPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(m_searchPanel);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *toggle = new QToolButton(m_searchPanel);
    toggle->setObjectName(QStringLiteral("btnNavigation"));
    toggle->setText(QStringLiteral("«"));
    toggle->setToolTip(tr("导航树"));
    // Shows or hides the whole navigation tab widget.
    connect(toggle, &QToolButton::clicked, this, [this] { m_navigation->setVisible(!m_navigation->isVisible()); });
    m_includeDisabled = new QCheckBox(tr("包含已停用"), m_searchPanel);
    m_includeDisabled->setObjectName(QStringLiteral("cbUseFlag"));
    m_searchField = new QComboBox(m_searchPanel);
    m_searchField->setObjectName(QStringLiteral("ComboBox1"));
    m_searchField->addItems(ClientQuery::searchFieldNames());
    // No field is chosen at first, so the filter starts with search field -1.
    m_searchField->setCurrentIndex(-1);
    m_searchText = new QLineEdit(m_searchPanel);
    m_searchText->setObjectName(QStringLiteral("Edit1"));
    auto *searchLabel = new QLabel(tr("搜索(&V)"), m_searchPanel);
    searchLabel->setBuddy(m_searchField);
    auto *valueLabel = new QLabel(tr("值(&V)"), m_searchPanel);
    valueLabel->setBuddy(m_searchText);
    auto *find = new QPushButton(tr("查找(F3)"), m_searchPanel);
    find->setObjectName(QStringLiteral("btnFind"));
    find->setShortcut(QKeySequence(Qt::Key_F3));
    m_advanced = new QPushButton(tr("高级查找..."), m_searchPanel);
    m_advanced->setObjectName(QStringLiteral("btnAdvanced"));
    m_advanced->setCheckable(true);
    connect(m_advanced, &QPushButton::clicked, this, &ClientListPanel::advancedClicked);
    layout->addWidget(toggle);
    layout->addWidget(m_includeDisabled);
    layout->addSpacing(12);
    layout->addWidget(searchLabel);
    layout->addWidget(m_searchField);
    layout->addWidget(valueLabel);
    layout->addWidget(m_searchText, 1);
    layout->addWidget(find);
    layout->addWidget(m_advanced);

    connect(m_includeDisabled, &QCheckBox::toggled, this, &ClientListPanel::RefreshClientList);
    // Fires on each keystroke; the count timer keeps this from counting on each one.
    connect(m_searchText, &QLineEdit::textChanged, this, &ClientListPanel::RefreshClientList);
    connect(find, &QPushButton::clicked, this, &ClientListPanel::RefreshClientList);
    connect(m_searchField, &QComboBox::currentIndexChanged, this, &ClientListPanel::searchFieldChanged);
}

void ClientListPanel::buildNavigation()
{
    m_navigation = new QTabWidget(this);
    m_navigation->setObjectName(QStringLiteral("rpcCrm"));
    m_navigation->setTabPosition(QTabWidget::South);

    m_tree = new QTreeWidget(m_navigation);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // While loadTree rebuilds the tree, m_filling keeps each change of current item from reloading
    // the list.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            RefreshClientList();
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_tree);
        menu.setToolTipsVisible(true);
        // The main window's command: hidden without its permission, and it reloads the tree itself.
        if (m_industryCommand && m_industryCommand->isVisible())
            menu.addAction(m_industryCommand);
        QAction *reload = menu.addAction(tr("刷        新"));
        // Only the reload entry is handled here: it rebuilds the tree and then the list.
        if (menu.exec(m_tree->viewport()->mapToGlobal(at)) == reload) {
            loadTree();
            RefreshClientList();
        }
    });

    m_values = new ValueListPanel(m_context.data(), m_navigation);
    QList<ValueListKind> kinds;
    const QStringList names = ClientQuery::listTypeNames();
    for (int type = 0; type < names.size(); ++type)
        kinds.append(ValueListKind::codeList(names.at(type), ClientQuery::codeListOf(type)));
    m_values->setKinds(kinds);
    m_values->refreshButton()->setObjectName(QStringLiteral("btnRefreshList"));
    m_values->list()->horizontalHeader()->resizeSection(0, 36);
    connect(m_values, &ValueListPanel::changed, this, &ClientListPanel::RefreshClientList);

    m_navigation->addTab(m_tree, tr(" 行业类别  "));
    m_navigation->addTab(m_values, tr(" 项    目 "));
    // The value-list tab is the one shown first.
    m_navigation->setCurrentIndex(1);
}

void ClientListPanel::searchFieldChanged()
{
    // A new field starts from an empty text; the clearing refreshes the list when there was text.
    m_searchText->clear();
}

ClientFilter ClientListPanel::filter() const
{
    // Marks the search text as common: for the name field the check covers both F_name and the
    // pinyin key column, and other fields are checked only when ClientQuery names a
    // contains-column for them; the text is trimmed first.
    ClientFilter filter;
    filter.searchField = m_searchField->currentIndex();
    filter.searchText = m_searchText->text();
    if (filter.searchField == ClientFilter::Name)
        filter.commonText = TextSearchStats::isCommonNameOrPinyin(
            m_context.database(), QStringLiteral("t_client"), QStringLiteral("F_name"),
            QLatin1String(Pinyin::KeyColumn), filter.searchText.trimmed());
    else if (const QString column = ClientQuery::containsColumnOf(filter.searchField); !column.isEmpty())
        filter.commonText = TextSearchStats::isCommon(m_context.database(), QStringLiteral("t_client"), column,
                                                      filter.searchText.trimmed());
    // The root node has no parent and sets no industry path, so choosing it lists every industry.
    if (const QTreeWidgetItem *node = m_tree->currentItem(); node && node->parent())
        filter.industryPath = node->data(0, PathRole).toString();
    filter.includeDisabled = m_includeDisabled->isChecked();
    filter.listType = m_values->kind();
    filter.listValue = m_values->selectedValue();
    return filter;
}

bool ClientListPanel::RefreshClientList()
{
    // Any plain refresh ends an advanced search first.
    setAdvanced(std::nullopt);
    const SqlDialect &dialect = m_context.database().dialect();
    const ClientFilter shown = filter();
    // When the filter has a count statement, a probe may find that few rows match; its statement
    // becomes the totals choice, and an exact probe may also get an indexed count statement.
    const std::optional<SqlCondition> counted = ClientQuery::CountedClientList(dialect, m_context.session(), shown);
    std::optional<SqlListModel::TotalsChoice> choice;
    if (counted) {
        const auto probe = TextSearchStats::fewRowsProbe(
            m_context.database(), QStringLiteral("t_client"), ClientQuery::containsColumnOf(shown.searchField),
            shown.searchText.trimmed(),
            shown.searchField == ClientFilter::Name ? QLatin1String(Pinyin::KeyColumn) : QLatin1String());
        if (probe) {
            choice = SqlListModel::TotalsChoice {probe->sql, probe->params, probe->limit, {}, {}};
            if (probe->exact)
                if (const auto count = ClientQuery::IndexedCount(m_context.session(), shown, *probe->exact)) {
                    choice->countSql = count->sql;
                    choice->countParams = count->params;
                }
        }
    }
    return openStatement(ClientQuery::RefreshClientList(dialect, m_context.session(), shown), counted, choice);
}

bool ClientListPanel::showAdvancedSearch(const ClientSearch &search)
{
    setAdvanced(search);
    return openStatement(ClientQuery::AdvancedSearch(m_context.database().dialect(), m_context.session(), search));
}

void ClientListPanel::advancedClicked(bool down)
{
    // The button is checkable: unchecking it goes back to the plain list.
    if (!down) {
        RefreshClientList();
        return;
    }
    ClientSearchDialog dialog(m_context, this);
    if (dialog.exec() == QDialog::Accepted)
        showAdvancedSearch(dialog.search());
    else
        m_advanced->setChecked(m_advancedSearch.has_value());
}

void ClientListPanel::setAdvanced(std::optional<ClientSearch> search)
{
    const bool was = m_advancedSearch.has_value();
    m_advancedSearch = std::move(search);
    const bool active = m_advancedSearch.has_value();
    m_advanced->setChecked(active);
    // Red while the list shows an advanced search.
    m_advanced->setStyleSheet(active ? QStringLiteral("QPushButton { color: red; }") : QString());
    // The signal fires only when the advanced state actually changes.
    if (was != active)
        emit advancedSearchChanged(active);
}

bool ClientListPanel::openStatement(const SqlCondition &statement, const std::optional<SqlCondition> &counted,
                                    const std::optional<SqlListModel::TotalsChoice> &choice)
{
    m_model->setStatement(statement.sql, statement.params);
    // Without a count statement the model keeps whatever totals statement it had.
    if (counted)
        m_model->setTotalsStatement(counted->sql, counted->params, choice);
    // The grid tells when the current client is another one, once the list stands.
    const bool ok = m_grid->refresh(DataGrid::Totals::Later);
    if (!ok)
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
    // The count of the list shown before is not this list's: it says a new one is coming.
    if (!m_model->totalsKnown())
        m_count->setText(tr("客户总数：统计中…"));
    m_totals->start();
    return ok;
}

// A changed client already on the current row has just that row reloaded; anything else, such as a
// new client, reopens the current list (plain or advanced) and then selects the client by id.
void ClientListPanel::showSavedClient(qint64 id, bool changed)
{
    const QModelIndex current = m_grid->view()->currentIndex();
    if (changed && current.isValid() && m_model->idAt(current.row()) == id && m_model->refreshRow(current.row())) {
        m_totals->start(); // its sums may have changed
        return;
    }
    // A saved client does not end an advanced search.
    if (m_advancedSearch)
        showAdvancedSearch(*m_advancedSearch);
    else
        RefreshClientList();
    m_grid->selectIds({id}, id);
}

bool ClientListPanel::refreshTotals()
{
    // Stops a pending timed request so the count isn't asked for twice.
    m_totals->stop();
    return m_model->refreshTotals();
}

void ClientListPanel::showCount()
{
    m_count->setText(QStringLiteral("客户总数： %1 个").arg(m_model->totalCount()));
}

void ClientListPanel::addTreeItems(QTreeWidgetItem *parent, const TreeNode &node)
{
    // Recursive: each child copies its name, path and expanded state, then adds its own children.
    for (const auto &child : node.children) {
        auto *item = new QTreeWidgetItem(parent, {child->data.Name});
        item->setData(0, PathRole, child->data.Path);
        item->setExpanded(child->expanded);
        addTreeItems(item, *child);
    }
}

void ClientListPanel::loadTree()
{
    // Keeps the selected node's path; if the tree can't be loaded, the old tree stays as it was.
    const QString selected = m_tree->currentItem() ? m_tree->currentItem()->data(0, PathRole).toString() : QString();
    const auto root = CategoryTree::LoadTree(m_context.data(), tr("行业类别"), QStringLiteral("hangyetype"));
    if (!root)
        return;
    m_filling = true;
    m_tree->clear();
    auto *top = new QTreeWidgetItem(m_tree, {root->data.Name});
    top->setData(0, PathRole, root->data.Path);
    addTreeItems(top, *root);
    top->setExpanded(true);
    QTreeWidgetItem *current = top;
    if (!selected.isEmpty()) {
        // Every item is searched for the saved path; with several matches the last one wins, and
        // with none the top node stays current.
        const auto found = m_tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem *item : found)
            if (item->data(0, PathRole).toString() == selected)
                current = item;
    }
    m_tree->setCurrentItem(current);
    m_filling = false;
}

void ClientListPanel::fillListType(int type)
{
    {
        // Setting the index emits no signals; loadKind then loads the kind once.
        const QSignalBlocker blocker(m_values->kindBox());
        m_values->kindBox()->setCurrentIndex(type);
    }
    m_values->loadKind(type);
}

void ClientListPanel::loadLayout()
{
    // Loads the saved "clientmain" layout, then applies the session's column settings on top of
    // it.
    m_grid->loadLayout(m_context.data(), QStringLiteral("clientmain"));
    QList<GridColumn> columns = m_grid->columns();
    GridLayouts::ApplyColumnSettings(columns, m_context.session());
    m_grid->setColumns(columns);
}

qint64 ClientListPanel::currentClientNumber() const
{
    const QModelIndex current = m_grid->view()->currentIndex();
    // 0 when the grid has no current row.
    return current.isValid() ? m_model->value(current.row(), QStringLiteral("F_cltID")).toLongLong() : 0;
}

QVariantMap ClientListPanel::currentClient() const
{
    const QModelIndex current = m_grid->view()->currentIndex();
    // An empty map when the grid has no current row.
    return current.isValid() ? m_model->rowValues(current.row()) : QVariantMap();
}

bool ClientListPanel::isEmpty() const
{
    return m_model->rowCount() == 0;
}
