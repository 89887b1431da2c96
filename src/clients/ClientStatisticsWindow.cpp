/*
 * Shows the counts of a chosen client grouping in two ways: as a pie chart, and as a two-column
 * list whose footer sums the counts. Picking a grouping, changing or ticking either date, or
 * clicking the disabled-clients box calls runQuery. runQuery builds the statement through
 * ClientStatistics and hands it to the database's background reader. The reader's callback fills
 * m_result and calls showResult, which feeds both GroupCountModel and the pie series.
 * m_shownGrouping records the grouping of the last successful count, so a double click on a row or
 * slice lists clients by that grouping, not by the row now chosen.
 */
#include "ClientStatisticsWindow.h"

#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DataServices.h"
#include "core/Prompter.h"
#include "db/BackgroundReader.h"
#include "db/Database.h"
#include "reports/ShowTemplate.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/GridModel.h"
#include "widgets/ModelGridSource.h"
#include "widgets/PrintPreview.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// The groups of the last query as the list shows them: the group and its count, the count summed
// in the footer.
class GroupCountModel : public GridModel
{
public:
    using GridModel::GridModel;

    // Resets the model around the swap so views drop the rows of the previous count, then signals
    // the footer, whose total is recomputed from m_slices on each call.
    void setSlices(const QList<ClientStatistics::Slice> &slices)
    {
        beginResetModel();
        m_slices = slices;
        endResetModel();
        emit footerChanged();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_slices.size()); }
    // Column 0 is the group's label and any other column its count; a row outside the list yields
    // an empty QVariant.
    QVariant value(int row, int column) const override
    {
        if (row < 0 || row >= m_slices.size())
            return {};
        const ClientStatistics::Slice &slice = m_slices.at(row);
        return column == 0 ? QVariant(slice.label) : QVariant(slice.count);
    }
    // The total is summed afresh on every call, e.g. slices of 5, 3 and 2 give "10"; with no
    // slices it is "0".
    QString footerText(int column) const override
    {
        if (column == 0)
            return QStringLiteral("合  计");
        qint64 total = 0;
        for (const ClientStatistics::Slice &slice : m_slices)
            total += slice.count;
        return QString::number(total);
    }

private:
    QList<ClientStatistics::Slice> m_slices;
};

namespace {

// Slices thinner than this share (in per cent) are named in the legend, not beside the pie.
constexpr double MinLabelledShare = 3.0;

// Serves as the dialog's heading, as the chart's title until a count names its grouping, and as
// the title of the printed and exported list.
const QString Banner = QStringLiteral("客户档案信息统计分析图表");

// The designed list has two columns. F_name is headed by the grouping's caption and has a fixed "合
// 计" footer. F_num shows numbers summed in the footer. Both names match the columns the statement
// returns.
QList<GridColumn> listColumns(const QString &caption)
{
    GridColumn name(QStringLiteral("F_name"), caption, 311);
    name.footerType = FooterType::Text;
    name.footerValue = QStringLiteral("合  计");
    GridColumn count(QStringLiteral("F_num"), QStringLiteral("数量"), 119);
    count.kind = ColumnKind::Number;
    count.alignment = 2;
    count.footerType = FooterType::Sum;
    return {name, count};
}

} // namespace

ClientStatisticsWindow::ClientStatisticsWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmCltStatCx"));
    setWindowTitle(tr("客户统计分析"));

    auto *banner = new QLabel(Banner, this);
    banner->setObjectName(QStringLiteral("Panel3"));
    banner->setFixedHeight(46);
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    banner->setFont(big);
    banner->setContentsMargins(12, 0, 0, 0);

    auto *left = new QTabWidget(this);
    m_groupings = new QListWidget(left);
    m_groupings->setObjectName(QStringLiteral("ListBox1"));
    for (const ClientStatistics::Grouping &grouping : ClientStatistics::groupings())
        m_groupings->addItem(grouping.caption);
    left->addTab(m_groupings, tr("统计方式"));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Panel2"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 2, 4, 2);
    m_from = new CheckedDateEdit(strip);
    m_from->setObjectName(QStringLiteral("dtpfromDate"));
    m_to = new CheckedDateEdit(strip);
    m_to->setObjectName(QStringLiteral("dtptoDate"));
    m_disabled = new QCheckBox(tr("包含已停用"), strip);
    m_disabled->setObjectName(QStringLiteral("CheckBox1"));
    auto *query = new QPushButton(tr("查询"), strip);
    query->setObjectName(QStringLiteral("btnCX"));
    auto *print = new QPushButton(tr("打印"), strip);
    print->setObjectName(QStringLiteral("btnDY"));
    auto *report = new QPushButton(tr("报表打印"), strip);
    report->setObjectName(QStringLiteral("Button1"));
    auto *exportButton = new QPushButton(tr("导出"), strip);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    stripLayout->addWidget(new QLabel(tr("录入日期：自"), strip));
    stripLayout->addWidget(m_from);
    stripLayout->addWidget(new QLabel(tr("至"), strip));
    stripLayout->addWidget(m_to);
    stripLayout->addWidget(m_disabled);
    stripLayout->addStretch(1);
    for (QPushButton *button : {query, print, report, exportButton}) {
        button->setAutoDefault(false);
        stripLayout->addWidget(button);
    }

    // One pie series serves every count: showResult clears it and appends new slices each time.
    m_series = new QPieSeries();
    m_chart = new QChart();
    m_chart->addSeries(m_series);
    m_chart->setTitle(Banner);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("DBChart1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);

    m_model = new GroupCountModel(this);
    m_grid = new DataGrid(this);
    m_grid->view()->setObjectName(QStringLiteral("DBGridEh1View"));
    m_grid->view()->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(255, 205, 155); }"));
    // The grid starts headed by the first grouping's caption, matching the row made current below.
    m_grid->setDesignedColumns(listColumns(m_groupings->item(0)->text()));
    m_grid->setModel(m_model);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(m_chartView, tr(" 图解显示 "));
    m_pages->addTab(m_grid, tr(" 列表显示 "));

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(strip);
    rightLayout->addWidget(m_pages, 1);
    auto *splitter = new QSplitter(this);
    splitter->setHandleWidth(4);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({170, 610});
    splitter->setStretchFactor(1, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto *blank1 = new QLabel(status);
    blank1->setMinimumWidth(150);
    auto *blank2 = new QLabel(status);
    blank2->setMinimumWidth(150);
    m_count = new QLabel(status);
    m_count->setMinimumWidth(100);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *maker = new QLabel(AppInfo::MakerName + u' ', status);
    maker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->addWidget(blank1);
    status->addWidget(blank2);
    status->addWidget(m_count, 1);
    status->addWidget(maker);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);
    resize(780, 580);

    // This month up to today, both ticked; the first grouping chosen; nothing counted yet.
    const QDate today = context.clock().today();
    m_from->setToday(today);
    m_to->setToday(today);
    m_from->setValue(QDate(today.year(), today.month(), 1));
    m_to->setValue(today);
    m_groupings->setCurrentRow(0);

    // The signals are connected only after the dates and the row are set, so setting up starts no
    // count. From then on, every change of grouping, date, date tick or the disabled box recounts.
    connect(m_groupings, &QListWidget::itemClicked, this, [this] { runQuery(); });
    connect(query, &QPushButton::clicked, this, &ClientStatisticsWindow::runQuery);
    connect(m_disabled, &QCheckBox::clicked, this, &ClientStatisticsWindow::runQuery);
    for (CheckedDateEdit *date : {m_from, m_to}) {
        connect(date->dateEdit(), &QDateEdit::dateChanged, this, [this] { runQuery(); });
        connect(date->checkBox(), &QCheckBox::clicked, this, [this] { runQuery(); });
    }
    connect(print, &QPushButton::clicked, this, &ClientStatisticsWindow::printPage);
    connect(report, &QPushButton::clicked, this, &ClientStatisticsWindow::printTemplate);
    connect(exportButton, &QPushButton::clicked, this, &ClientStatisticsWindow::exportTable);
    // m_result keeps '' for the group without a value, so showClientsOf gets the stored value
    // directly; a row past the result is ignored.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_result.size())
            showClientsOf(m_result.at(index.row()).label);
    });
}

ClientStatisticsWindow::~ClientStatisticsWindow()
{
    // The reader's callback captures this, so the window's pending read is cancelled before the
    // window is destroyed.
    m_context.database().background().cancel(this);
}

// An unticked date edit leaves that end of the range open, e.g. with only "自" ticked, from is set
// and to stays empty.
ClientStatistics::Filter ClientStatisticsWindow::filter() const
{
    ClientStatistics::Filter f;
    if (m_from->isChecked())
        f.from = m_from->date();
    if (m_to->isChecked())
        f.to = m_to->date();
    f.includeDisabled = m_disabled->isChecked();
    return f;
}

bool ClientStatisticsWindow::runQuery()
{
    // With no row current there is no grouping to count, and nothing starts.
    const int chosen = m_groupings->currentRow();
    if (chosen < 0)
        return false;
    const ClientStatistics::Grouping &grouping = ClientStatistics::groupings().at(chosen);
    const SqlCondition statement
        = ClientStatistics::statement(m_context.database().dialect(), m_context.session(), grouping, filter());
    // Counted on the reader's own connection, so the window answers meanwhile; a new query
    // replaces one still running.
    m_count->setText(QStringLiteral("正在统计…"));
    m_context.database().background().runAll(
        this, statement.sql, statement.params, [this, chosen](const BackgroundReader::Result &result) {
            // The callback uses the row index captured when the query started, so a grouping
            // clicked meanwhile does not relabel this result.
            const QString caption = ClientStatistics::groupings().at(chosen).caption;
            m_result.clear();
            if (!result.ok) {
                // Nothing stale stays: a failed count clears what the last one showed.
                showResult(caption);
                m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
                return;
            }
            for (const QVariantList &row : result.rows)
                m_result.append({row.value(0).toString(), row.value(1).toLongLong()});
            // Only a successful count moves m_shownGrouping; a failed one leaves it as it was,
            // with m_result empty.
            m_shownGrouping = chosen;
            showResult(caption);
        });
    return true;
}

// True while a read started by this window has not yet answered.
bool ClientStatisticsWindow::isCounting() const
{
    return m_context.database().background().isBusy(this);
}

void ClientStatisticsWindow::showResult(const QString &caption)
{
    // A copy of m_result is made for display, with empty labels turned into emptyLabel(); m_result
    // itself keeps '', the value the statement returns.
    QList<ClientStatistics::Slice> shown = m_result;
    for (ClientStatistics::Slice &slice : shown)
        if (slice.label.isEmpty())
            slice.label = ClientStatistics::emptyLabel();
    // The first column is named after the grouping shown; the widths the user gave stay.
    QList<GridColumn> columns = m_model->gridColumns();
    if (columns.isEmpty())
        columns = listColumns(caption);
    columns.first().caption = caption;
    m_grid->setColumns(columns);
    m_model->setSlices(shown);
    m_grid->refresh();

    m_series->clear();
    // foldSmall keeps the 12 largest groups and puts the rest into one slice, e.g. 20 groups give
    // 13 slices, the last standing for 8 groups.
    const QList<ClientStatistics::Slice> pie = ClientStatistics::foldSmall(shown);
    qint64 total = 0;
    for (const ClientStatistics::Slice &slice : pie)
        total += slice.count;
    for (qsizetype i = 0; i < pie.size(); ++i) {
        const ClientStatistics::Slice &slice = pie.at(i);
        // Shares are taken of the pie's own total, e.g. a count of 5 out of 200 is 2.5%, labelled
        // "… 2.5%" and, being under 3, shown in the legend only; a zero total gives 0% for every
        // slice.
        const double share = total > 0 ? 100.0 * double(slice.count) / double(total) : 0.0;
        QPieSlice *piece
            = m_series->append(QStringLiteral("%1 %2%").arg(slice.label).arg(share, 0, 'f', 1), double(slice.count));
        // Labels of thin slices would lie on one another: those are named in the legend only.
        piece->setLabelVisible(share >= MinLabelledShare);
        // The folded slice stands for many groups: a double click names them.
        if (pie.size() != shown.size() && i == pie.size() - 1) {
            // Collects every group whose label is not among the kept slices, each with its count
            // in brackets, for the message of the double click.
            QStringList folded;
            for (const ClientStatistics::Slice &group : shown) {
                if (std::none_of(pie.cbegin(), pie.cend() - 1,
                                 [&group](const ClientStatistics::Slice &kept) { return kept.label == group.label; }))
                    folded.append(QStringLiteral("%1（%2）").arg(group.label).arg(group.count));
            }
            connect(piece, &QPieSlice::doubleClicked, this, [this, folded] {
                m_context.prompter().ShowMess(QStringLiteral("“其他”包含%1个分组：").arg(folded.size()) + u'\n'
                                                  + folded.join(QStringLiteral("、")),
                                              MessageKind::Information);
            });
            // The folded slice is not one group, so it gets no client listing.
            continue;
        }
        // Any other slice lists the clients of its group; its label is the display label, which
        // showClientsOf maps back to '' for the unnamed group.
        connect(piece, &QPieSlice::doubleClicked, this, [this, label = slice.label] { showClientsOf(label); });
    }
    // An empty result keeps the chart's previous title.
    if (!m_result.isEmpty())
        m_chart->setTitle(caption + QStringLiteral("/客户档案统计分析直方图"));
    // The status shows the number of groups, not the sum of their counts.
    m_count->setText(QStringLiteral("记录总数：") + QString::number(m_result.size()));
}

void ClientStatisticsWindow::showClientsOf(const QString &value)
{
    // Before any successful count there is no grouping to list by.
    if (m_shownGrouping < 0)
        return;
    // The display label of the unnamed group maps back to '', the value its rows carry.
    const QString stored = value == ClientStatistics::emptyLabel() ? QString() : value;
    // The date range and the disabled box are read from the window now, when the listing is asked
    // for.
    emit listClients(ClientStatistics::clientsOf(ClientStatistics::groupings().at(m_shownGrouping), filter(), stored));
}

void ClientStatisticsWindow::printPage()
{
    // Page 0 is the chart, printed in landscape through a preview as the view renders it. The list
    // page goes to PrintGrid with both model columns and today's date in its heading.
    if (m_pages->currentIndex() == 0) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
            QPainter painter(target);
            m_chartView->render(&painter);
        });
        preview.exec();
        return;
    }
    ModelGridSource source(*m_model, {0, 1});
    PrintGrid(this, source, Banner, 1,
              QStringLiteral("打印日期：") + m_context.clock().today().toString(QStringLiteral("yyyy年MM月dd日")), {},
              m_context);
}

void ClientStatisticsWindow::printTemplate()
{
    // With nothing counted there is no report to fill.
    if (m_result.isEmpty())
        return;
    // The template's dataset frxDM gets one row per group, F_name and F_num, with the unnamed
    // group under its display label. Memo1 takes the chart's title and Memo2 the caption of the
    // row now chosen.
    auto rows = std::make_shared<MemoryDataset>(QStringList {QStringLiteral("F_name"), QStringLiteral("F_num")},
                                                QList<QVariantList> {});
    for (const ClientStatistics::Slice &slice : m_result)
        rows->appendRow({slice.label.isEmpty() ? ClientStatistics::emptyLabel() : slice.label, slice.count});
    TemplateInputs inputs;
    inputs.datasets.insert(QStringLiteral("frxDM"), rows);
    inputs.memos.insert(QStringLiteral("Memo1"), m_chart->title());
    if (QListWidgetItem *item = m_groupings->currentItem())
        inputs.memos.insert(QStringLiteral("Memo2"), item->text());
    ShowTemplate(m_context, this, QStringLiteral("frStatFx.fr3"), inputs);
}

void ClientStatisticsWindow::exportTable()
{
    // Exports both list columns as the model holds them, under the Banner title, whichever page is
    // shown.
    ModelGridSource source(*m_model, {0, 1});
    ExportGridToExcel(this, source, Banner, m_context);
}
