/*
 * A four-page dialog imports clients from a spreadsheet: preparation (sample file, source file,
 * undo of the latest import), the sheet and its encoding with the head of the sheet, the mapping
 * of client fields to sheet titles, and an editable preview with matching choices, a dry run and
 * the refusals. next() moves one page at a time. It opens the workbook, loads the saved mapping on
 * the first visit, builds the preview and runs a dry run; on the last page it runs the real
 * import. Long reads and imports run on the GUI thread with m_busy set. answerWhileBusy() handles
 * events so that 取消 can raise m_cancelRequested, and every handler that could start another read
 * returns at once while busy. m_lastSummary, from the latest run, feeds the refusal marks, the
 * exported error rows and the messages.
 */
#include "ExcelImportWizard.h"

#include "ErrorRowsExport.h"
#include "ImportHistory.h"
#include "ImportPreview.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/Desktop.h"
#include "core/IniConfig.h"
#include "core/Prompter.h"
#include "reference/ValueDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid stops after this many data rows: the reading callback returns false once the 500th row
// under the titles is inserted.
constexpr int SheetGridRows = 500; // the 源文件 page shows the head of the sheet

// The new clients whose names resemble others', the first of them named; empty when there are none.
QString possibleDuplicatesText(const ImportSummary &summary, const QString &what)
{
    const QList<PossibleDuplicate> &rows = summary.possibleDuplicates;
    if (rows.isEmpty())
        return {};
    // For example, 13 resembling clients give the count 13, the first ten by name, then "……".
    constexpr int Named = 10;
    QString text = QStringLiteral("\n名称相近、可能重复的客户%1个（%2，请核对）：").arg(rows.size()).arg(what);
    for (qsizetype i = 0; i < rows.size() && i < Named; ++i)
        text += u'\n' + rows.at(i).text();
    if (rows.size() > Named)
        text += QStringLiteral("\n……");
    return text;
}

QGroupBox *explanation(const QStringList &lines)
{
    // The box is created without a parent; the layout it is added to takes it over.
    auto *box = new QGroupBox(QObject::tr("说明"));
    auto *layout = new QVBoxLayout(box);
    for (const QString &line : lines)
        layout->addWidget(new QLabel(line));
    return box;
}

QPushButton *button(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

} // namespace

ExcelImportWizard::ExcelImportWizard(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(tr("Excel 数据导入"));
    resize(760, 520);
    // The pages are added in the order of the step numbers that showStep() and next() use, 0 to 3.
    m_pages = new QStackedWidget;
    m_pages->addWidget(buildPreparePage());
    m_pages->addWidget(buildSourcePage());
    m_pages->addWidget(buildMappingPage());
    m_pages->addWidget(buildPreviewPage());
    m_previous = button(tr("上一步"), QStringLiteral("Button3"));
    m_next = button(tr("下一步"), QStringLiteral("Button4"));
    m_cancel = button(tr("取  消"), QStringLiteral("Button5"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    connect(m_previous, &QPushButton::clicked, this, &ExcelImportWizard::previous);
    connect(m_next, &QPushButton::clicked, this, &ExcelImportWizard::next);
    connect(m_cancel, &QPushButton::clicked, this, &ExcelImportWizard::cancel);
    showStep(0);
}

ExcelImportWizard::~ExcelImportWizard() = default;

QString ExcelImportWizard::sampleFile(AppContext &context)
{
    // The sample is copied from the resources only when it is missing, so a copy the user changed
    // stays. A failed copy is noticed only when the sample is opened.
    const QString file = QDir(context.home().folder()).filePath(QStringLiteral("sample.xlsx"));
    if (!QFileInfo::exists(file))
        QFile::copy(QStringLiteral(":/sample/sample.xlsx"), file);
    return file;
}

QWidget *ExcelImportWizard::buildPreparePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *title = new QLabel(tr("欢迎使用Varnel数据导入向导"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(tr("您可以参考以下模版来制做导入源文件")));
    m_sampleFile = new QLineEdit(QDir::toNativeSeparators(sampleFile(m_context)));
    m_sampleFile->setObjectName(QStringLiteral("edtSampleFile"));
    m_sampleFile->setReadOnly(true);
    auto *openSample = button(tr("打开"), QStringLiteral("btnOpenSample"));
    auto *sampleRow = new QHBoxLayout;
    sampleRow->addWidget(m_sampleFile, 1);
    sampleRow->addWidget(openSample);
    layout->addLayout(sampleRow);
    layout->addWidget(new QLabel(tr("请选择要导入的Excel源文件")));
    m_fileName = new QLineEdit;
    m_fileName->setObjectName(QStringLiteral("edtXlsFileName"));
    auto *chooseFile = button(tr("打开"), QStringLiteral("btnOpenFile"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(chooseFile);
    layout->addLayout(fileRow);
    layout->addStretch();
    auto *undo = button(tr("撤销导入"), QStringLiteral("btnUndoImport"));
    auto *undoRow = new QHBoxLayout;
    undoRow->addStretch();
    undoRow->addWidget(undo);
    layout->addLayout(undoRow);

    connect(openSample, &QPushButton::clicked, this, [this] {
        const QString file = sampleFile(m_context);
        // sampleFile() is called again so that a sample deleted since the page was built is copied
        // back first.
        if (!QFileInfo::exists(file) || !m_context.desktop() || !m_context.desktop()->openFile(file))
            m_context.prompter().ShowMess(tr("例子Excel文件不存在，请检查！"), MessageKind::Information);
    });
    connect(chooseFile, &QPushButton::clicked, this, [this] {
        const QString file = m_context.prompter().chooseOpenFile(
            tr("请选择excel源文件"), QFileInfo(m_fileName->text().trimmed()).path(), SheetSource::fileFilter());
        if (!file.isEmpty())
            m_fileName->setText(QDir::toNativeSeparators(file));
    });
    connect(undo, &QPushButton::clicked, this, &ExcelImportWizard::undoImport);
    return page;
}

QWidget *ExcelImportWizard::buildSourcePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("请选择一个表名：")));
    m_sheets = new QComboBox;
    m_sheets->setObjectName(QStringLiteral("ComboBox1"));
    top->addWidget(m_sheets, 1);
    top->addWidget(new QLabel(tr("文字编码：")));
    m_encoding = new QComboBox;
    m_encoding->setObjectName(QStringLiteral("cbbEncoding"));
    // Each item's data holds the encoding value that openWorkbook() reads back.
    m_encoding->addItem(tr("自动识别"), int(SheetSource::Encoding::Automatic));
    m_encoding->addItem(QStringLiteral("UTF-8"), int(SheetSource::Encoding::Utf8));
    m_encoding->addItem(QStringLiteral("GB18030 (GBK)"), int(SheetSource::Encoding::Gb18030));
    top->addWidget(m_encoding);
    layout->addLayout(top);
    m_sheetGrid = new QTableWidget;
    m_sheetGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_sheetGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sheetGrid->horizontalHeader()->setDefaultSectionSize(75);
    layout->addWidget(m_sheetGrid, 1);
    m_notes = new QLabel;
    m_notes->setObjectName(QStringLiteral("lblNotes"));
    m_notes->setWordWrap(true);
    layout->addWidget(m_notes);
    layout->addWidget(new QLabel(tr("以上是要导入的数据，请检查是否有误！")));
    connect(m_sheets, &QComboBox::activated, this, &ExcelImportWizard::showSheet);
    // A new encoding reopens the file and shows the first sheet again. It is ignored while a read
    // is running, because the workbook would be replaced under it.
    connect(m_encoding, &QComboBox::activated, this, [this] {
        if (!m_busy && openWorkbook())
            showSheet(0);
    });
    return page;
}

QWidget *ExcelImportWizard::buildMappingPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_mappingGrid = new QTableWidget(0, 2);
    m_mappingGrid->setObjectName(QStringLiteral("DBGrid2"));
    m_mappingGrid->setHorizontalHeaderLabels({tr("源字段名"), tr("对应的Excel字段")});
    m_mappingGrid->horizontalHeader()->setStretchLastSection(true);
    m_mappingGrid->setColumnWidth(0, 160);
    layout->addWidget(m_mappingGrid, 1);
    auto *save = button(tr("保存为默认对应"), QStringLiteral("btnSaveMapping"));
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    layout->addLayout(saveRow);
    layout->addWidget(explanation({tr("“源字段名”是指在本系统资料中显示的字段名称（中文）"),
                                   tr("“对应的Excel字段”是指在Excel表格中显示的第一行名称（中文）"),
                                   tr("请从对应的Excel字段列表中选择相对应的项目来，"),
                                   tr("匹配源字段；若没有对应的源字段，请把该源字段"), tr("清为空白即可。")}));
    // The current choices are taken first, so the mapping saved is the one on screen.
    connect(save, &QPushButton::clicked, this, [this] {
        takeMapping();
        QString error;
        if (ImportMapping::save(m_context.database(), QStringLiteral("t_client"), m_fields, &error))
            m_context.prompter().ShowMess(tr("已保存为默认对应。"), MessageKind::Information);
        else
            m_context.prompter().ShowMess(tr("保存失败，请检测数据库连接！"), MessageKind::Error);
    });
    return page;
}

QWidget *ExcelImportWizard::buildPreviewPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *matching = new QHBoxLayout;
    matching->addWidget(new QLabel(tr("与已有客户比对：")));
    m_matchKey = new QComboBox;
    m_matchKey->setObjectName(QStringLiteral("cbbMatchKey"));
    // The combo lists the keys in this order, and each item's data holds the key's value for
    // options().
    for (const MatchKey key : {MatchKey::Name, MatchKey::Mobile, MatchKey::Code, MatchKey::TaxNumber, MatchKey::None})
        m_matchKey->addItem(ClientMatching::caption(key), int(key));
    matching->addWidget(m_matchKey);
    matching->addWidget(new QLabel(tr("已有的客户：")));
    m_matchAction = new QComboBox;
    m_matchAction->setObjectName(QStringLiteral("cbbMatchAction"));
    m_matchAction->addItem(tr("跳过"), int(MatchAction::Skip));
    m_matchAction->addItem(tr("只补充空白字段"), int(MatchAction::FillEmpty));
    m_matchAction->addItem(tr("覆盖"), int(MatchAction::Overwrite));
    matching->addWidget(m_matchAction);
    matching->addStretch();
    auto *exportErrors = button(tr("导出错误行"), QStringLiteral("btnExportErrors"));
    matching->addWidget(exportErrors);
    auto *importGood = button(tr("只导入正确的行"), QStringLiteral("btnImportGood"));
    importGood->setToolTip(tr("导入没有错误的行，错误的行导出到一个Excel文件中"));
    matching->addWidget(importGood);
    connect(importGood, &QPushButton::clicked, this, &ExcelImportWizard::importGoodRows);
    layout->addLayout(matching);

    m_previewModel = new ImportPreview(this);
    m_preview = new QTableView;
    m_preview->setObjectName(QStringLiteral("DBGridEh3"));
    m_preview->setModel(m_previewModel);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_preview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_preview->horizontalHeader()->setDefaultSectionSize(75);
    m_preview->horizontalHeader()->setSectionsClickable(true);
    m_preview->horizontalHeader()->setSortIndicatorShown(true);
    // A section of -1 means the preview starts unsorted.
    m_preview->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Header clicks go to sortPreview(), which sorts through the model, and the view's own sorting
    // is left off.
    connect(m_preview->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &ExcelImportWizard::sortPreview);
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_preview, 1);
    // Every refused value, one a line: a click goes to its row.
    m_refusalList = new QListWidget;
    m_refusalList->setObjectName(QStringLiteral("lstRefusals"));
    m_refusalList->setMaximumHeight(110);
    m_refusalList->setVisible(false);
    connect(m_refusalList, &QListWidget::currentRowChanged, this, &ExcelImportWizard::goToRefusal);
    layout->addWidget(m_refusalList);
    m_dryRun = new QLabel;
    m_dryRun->setObjectName(QStringLiteral("lblDryRun"));
    m_dryRun->setWordWrap(true);
    layout->addWidget(m_dryRun);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    layout->addWidget(
        explanation({tr("以上表格处于预览状态，未正式导入数据库中"), tr("你可以在些表格中将各项补充完整"),
                     tr("要批量修改时，请先把鼠标移动在左边的固定列上，当鼠标变为黑箭头时，再配合CTRL或SHIFT键"),
                     tr("来选择要修改的行，然后右键点击要修改的某列，在弹出的对话框中输入要修改的值即可。"),
                     tr("对于不需要导入的行（系统中不允许导入空行，如果出现空行，可以选中空行），然后删除。")}));

    auto *menu = new QMenu(m_preview);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *batch = menu->addAction(tr("批量修改当前所选列"));
    batch->setObjectName(QStringLiteral("actBatchChange"));
    QAction *remove = menu->addAction(tr("删除当前指定所选行"));
    remove->setObjectName(QStringLiteral("actDeleteRows"));
    connect(batch, &QAction::triggered, this, &ExcelImportWizard::batchChange);
    connect(remove, &QAction::triggered, this, &ExcelImportWizard::deleteRows);
    connect(m_preview, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_preview->viewport()->mapToGlobal(at)); });
    // An edit makes the last dry run's figures stale. The note is not shown while the wizard
    // itself is busy changing the model.
    connect(m_previewModel, &ImportPreview::edited, this, [this] {
        if (!m_busy)
            m_dryRun->setText(tr("预览已修改；按“完成”时将重新检查。"));
    });
    // A new match key or action runs the dry run again, because the counts depend on both.
    connect(m_matchKey, &QComboBox::activated, this, &ExcelImportWizard::runDry);
    connect(m_matchAction, &QComboBox::activated, this, &ExcelImportWizard::runDry);
    connect(exportErrors, &QPushButton::clicked, this, &ExcelImportWizard::exportErrors);
    return page;
}

void ExcelImportWizard::showStep(int step)
{
    m_step = step;
    m_pages->setCurrentIndex(step);
    m_previous->setEnabled(step > 0);
    // Page 3 is the last one, so its Next button becomes 完成.
    m_next->setText(step == 3 ? tr("完成") : tr("下一步"));
}

void ExcelImportWizard::next()
{
    if (m_busy)
        return;
    switch (m_step) {
    case 0:
        // The wizard stays on the first page when the workbook cannot be opened; openWorkbook()
        // has already said why.
        if (!openWorkbook())
            return;
        showSheet(0);
        showStep(1);
        return;
    case 1:
        // The saved mapping is loaded only while m_fields is empty, so later visits keep the
        // user's choices.
        if (m_fields.isEmpty())
            m_fields = ImportMapping::load(m_context.database(), QStringLiteral("t_client"));
        fillMapping();
        showStep(2);
        return;
    case 2:
        takeMapping();
        showStep(3);
        // The page is shown before the preview is built, so the rows appear as they are read. The
        // dry run follows only on a complete preview.
        if (buildPreview())
            runDry();
        return;
    default:
        finish();
    }
}

void ExcelImportWizard::previous()
{
    if (m_busy || m_step == 0)
        return;
    if (m_step == 2)
        takeMapping(); // kept for the next visit
    showStep(m_step - 1);
}

void ExcelImportWizard::cancel()
{
    if (m_busy) {
        // While busy, 取消 only raises the flag. The running loop sees it in answerWhileBusy() and
        // stops, and the dialog stays open.
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void ExcelImportWizard::reject()
{
    cancel(); // Esc and the close box too: while a file is read they stop the reading first
}

bool ExcelImportWizard::answerWhileBusy()
{
    // Handling events here lets 取消 and other clicks reach their handlers during a long loop, which
    // is why they all test m_busy.
    QApplication::processEvents();
    return !m_cancelRequested;
}

bool ExcelImportWizard::openWorkbook()
{
    const QString file = m_fileName->text().trimmed();
    QString error;
    auto encoding = SheetSource::Encoding(m_encoding->currentData().toInt());
    // An empty name skips opening and leads to the generic prompt below.
    std::unique_ptr<SheetSource> source = file.isEmpty() ? nullptr : SheetSource::open(file, &error, encoding);
    // A workbook without sheets is refused like one that cannot be opened.
    if (!source || source->sheetNames().isEmpty()) {
        m_context.prompter().ShowMess(error.isEmpty() ? tr("请选择要导入的excel源文件！")
                                                      : tr("请选择要导入的excel源文件！") + u'\n' + error,
                                      MessageKind::Information);
        return false;
    }
    m_previewModel->clear(); // it reads the workbook being replaced
    m_source = std::move(source);
    m_sheets->clear();
    m_sheets->addItems(m_source->sheetNames());
    // The encoding choice matters only for CSV, so it is enabled only for a ".csv" suffix.
    m_encoding->setEnabled(QFileInfo(file).suffix().compare(u"csv", Qt::CaseInsensitive) == 0);
    m_notes->setText(m_source->notes().join(u'\n'));
    return true;
}

void ExcelImportWizard::showSheet(int index)
{
    if (m_busy)
        return;
    // Setting the current index keeps the combo in line with the sheet shown when this is called
    // after openWorkbook().
    m_sheets->setCurrentIndex(index);
    m_sheetGrid->clear();
    m_sheetGrid->setRowCount(0);
    m_titles.clear();
    m_previewModel->clear();
    QString error;
    int shown = 0;
    m_busy = true;
    m_cancelRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = m_source->readRows(
        index,
        [this, &shown](const SheetRow &row) {
            // The test on shown keeps an empty first row from making the next row the titles as
            // well.
            if (m_titles.isEmpty() && shown == 0) {
                m_titles = row.spread();
                m_sheetGrid->setColumnCount(int(m_titles.size()));
                m_sheetGrid->setHorizontalHeaderLabels(m_titles);
                ++shown;
                return true;
            }
            // When the row names its columns, the cells are sparse and the last column sets the
            // width. For example, columns [0, 4] give width 5, with the cells in columns 0 and 4.
            const int width = row.columns.isEmpty() ? int(row.cells.size()) : row.columns.constLast() + 1;
            if (width > m_sheetGrid->columnCount())
                m_sheetGrid->setColumnCount(width);
            const int r = m_sheetGrid->rowCount();
            m_sheetGrid->insertRow(r);
            for (int i = 0; i < row.cells.size(); ++i)
                m_sheetGrid->setItem(r, row.columns.isEmpty() ? i : row.columns.at(i),
                                     new QTableWidgetItem(row.cells.at(i)));
            return ++shown <= SheetGridRows;
        },
        &error, [this](qint64, qint64) { return answerWhileBusy(); });
    QApplication::restoreOverrideCursor();
    m_busy = false;
    // A failed read keeps the rows shown so far and reports the reader's error text.
    if (!read)
        m_context.prompter().ShowMess(error, MessageKind::Warning);
}

void ExcelImportWizard::fillMapping()
{
    m_mappingGrid->setRowCount(int(m_fields.size()));
    for (int r = 0; r < m_fields.size(); ++r) {
        auto *caption = new QTableWidgetItem(m_fields.at(r).caption);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        m_mappingGrid->setItem(r, 0, caption);
        auto *pick = new QComboBox;
        pick->setObjectName(QStringLiteral("cbbField_%1").arg(m_fields.at(r).column));
        pick->addItem(QString());
        pick->addItems(m_titles);
        // The empty first entry means "not mapped". The saved source title is preselected only
        // when this sheet has it.
        const int at = pick->findText(m_fields.at(r).source);
        pick->setCurrentIndex(at < 0 ? 0 : at);
        m_mappingGrid->setCellWidget(r, 1, pick);
    }
}

void ExcelImportWizard::takeMapping()
{
    // Only rows present in both the fields and the grid are read back.
    for (int r = 0; r < m_fields.size() && r < m_mappingGrid->rowCount(); ++r) {
        if (auto *pick = qobject_cast<QComboBox *>(m_mappingGrid->cellWidget(r, 1)))
            m_fields[r].source = pick->currentText();
    }
}

bool ExcelImportWizard::buildPreview()
{
    {
        // The blocker keeps this reset from reaching sortPreview().
        const QSignalBlocker quiet(m_preview->horizontalHeader());
        m_preview->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // A new preview starts unsorted, matching the indicator just reset.
    m_previewOrder = {-1, Qt::AscendingOrder};
    m_busy = true;
    m_cancelRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A range of 0 to 0 shows a busy bar until showReading() learns the file's size.
    m_progress->setRange(0, 0);
    m_progress->setVisible(true);
    QString error;
    // The first rows show as soon as they are read; the rest are counted, not kept. The bar moves
    // with the file read, so it moves also through a stretch without rows.
    const bool built = m_previewModel->build(
        *m_source, m_sheets->currentIndex(), m_fields,
        [this](const ImportProgress &progress) {
            m_progress->setFormat(tr("已读入%1行").arg(progress.rows));
            return showReading(progress);
        },
        &error);
    m_progress->setVisible(false);
    QApplication::restoreOverrideCursor();
    m_busy = false;
    // A cancelled build gets a note on the page instead of an error box.
    if (!built && !m_cancelRequested)
        m_context.prompter().ShowMess(error, MessageKind::Error);
    else if (!built)
        m_dryRun->setText(tr("预览没有完整建立，请返回上一步重新建立后再导入！"));
    return built;
}

bool ExcelImportWizard::showReading(const ImportProgress &progress)
{
    if (progress.total > 0) {
        m_progress->setRange(0, 1000);
        // The value is scaled to 0–1000 so that large byte counts fit the bar's int range. For
        // example, 3 of 12 MB read shows 250.
        m_progress->setValue(int(progress.done * 1000 / progress.total));
    }
    return answerWhileBusy();
}

void ExcelImportWizard::sortPreview(int column, Qt::SortOrder order)
{
    QHeaderView *header = m_preview->horizontalHeader();
    // keepOrder() puts back the indicator of the last sort that succeeded without signalling
    // again.
    const auto keepOrder = [this, header] {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(m_previewOrder.first, m_previewOrder.second);
    };
    // A header click while busy or on an incomplete preview is undone on the header, and no sort
    // runs.
    if (m_busy || !m_previewModel->isComplete()) {
        keepOrder();
        return;
    }
    m_busy = true;
    m_cancelRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress->setRange(0, 0);
    m_progress->setFormat(tr("正在排序…"));
    m_progress->setVisible(true);
    QString error;
    // A large file is read through for the column: the bar moves with it and 取消 stops it.
    const bool sorted = m_previewModel->sortBy(
        column, order, [this](const ImportProgress &progress) { return showReading(progress); }, &error);
    m_progress->setVisible(false);
    QApplication::restoreOverrideCursor();
    m_busy = false;
    if (!sorted) {
        keepOrder();
        if (!m_cancelRequested)
            m_context.prompter().ShowMess(error, MessageKind::Error);
        return;
    }
    // The order is remembered only after the sort succeeded.
    m_previewOrder = {column, order};
    // The current cell is scrolled back into view, because the sort moved its row.
    if (m_preview->currentIndex().isValid())
        m_preview->scrollTo(m_preview->currentIndex());
}

void ExcelImportWizard::showProgress(const ImportProgress &progress, int total, qint64 elapsedMs)
{
    // For example, 3,000 rows after 1,500 ms show 2,000 a second. The minimum of 1 ms avoids a
    // division by zero at the start.
    m_progress->setFormat(tr("%1 / %2 行，每秒%3行")
                              .arg(progress.rows)
                              .arg(total)
                              .arg(qint64(progress.rows) * 1000 / std::max<qint64>(elapsedMs, 1)));
    // By the file read where it is known: rows may not come for a while.
    if (progress.total > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(progress.done * 1000 / progress.total));
    } else {
        // Without a known file size, the bar counts rows against the preview's row count.
        m_progress->setRange(0, total);
        m_progress->setValue(progress.rows);
    }
}

ImportOptions ExcelImportWizard::options(bool dryRun) const
{
    ImportOptions o;
    o.key = MatchKey(m_matchKey->currentData().toInt());
    o.action = MatchAction(m_matchAction->currentData().toInt());
    o.dryRun = dryRun;
    o.autoCode = m_context.session().bZDcode;
    o.file = QFileInfo(m_fileName->text().trimmed()).absoluteFilePath();
    o.operatorName = m_context.session().CurOperName;
    o.today = m_context.clock().today();
    o.now = m_context.clock().now();
    return o;
}

void ExcelImportWizard::runDry()
{
    // The dry run needs the whole preview, and it is skipped while another loop is running.
    if (!m_previewModel->isComplete() || m_busy)
        return;
    m_busy = true;
    m_cancelRequested = false;
    const int total = m_previewModel->rowCount();
    m_progress->setRange(0, total);
    m_progress->setVisible(true);
    QElapsedTimer timer;
    timer.start();
    ClientImport import(m_context.database(), m_fields);
    // feed() hands over the preview's rows with the user's edits. With dryRun set, the run only
    // reports what it would do.
    m_lastSummary = import.run(m_previewModel->feed(), options(true), [this, total, &timer](const ImportProgress &p) {
        showProgress(p, total, timer.elapsed());
        return answerWhileBusy();
    });
    m_progress->setVisible(false);
    m_busy = false;
    // After a cancelled dry run the marks of the previous one stay as they were.
    if (m_lastSummary.cancelled) {
        m_dryRun->setText(tr("试运行已取消；按“完成”时将重新检查。"));
        return;
    }
    if (!m_lastSummary.error.isEmpty()) {
        m_dryRun->setText(m_lastSummary.error);
        return;
    }
    QString text = tr("试运行：将新增%1个客户；与已有客户相同%2行；文件中重复%3行；拒绝%4行。")
                       .arg(m_lastSummary.created)
                       .arg(m_lastSummary.matched)
                       .arg(m_lastSummary.repeated)
                       .arg(m_lastSummary.refusedRows);
    if (m_lastSummary.refusedRows > 0)
        text += u'\n' + tr("错误的行在表格中以红色标出，点击下面的错误可转到该行。");
    text += possibleDuplicatesText(m_lastSummary, tr("将作为新客户导入"));
    m_dryRun->setText(text);
    // The refusals are refreshed after each finished dry run and replace the earlier ones.
    showRefusals();
}

// finish() and importGoodRows() share this method. It returns false after a cancel or an error,
// and has already reported either.
bool ExcelImportWizard::runImport(const ImportOptions &options)
{
    m_busy = true;
    m_cancelRequested = false;
    const int total = m_previewModel->rowCount();
    m_progress->setRange(0, total);
    m_progress->setVisible(true);
    QElapsedTimer timer;
    timer.start();
    ClientImport import(m_context.database(), m_fields);
    m_lastSummary = import.run(m_previewModel->feed(), options, [this, total, &timer](const ImportProgress &p) {
        showProgress(p, total, timer.elapsed());
        return answerWhileBusy();
    });
    m_progress->setVisible(false);
    m_busy = false;
    if (m_lastSummary.cancelled) {
        m_dryRun->setText(tr("导入已取消，没有写入任何资料。"));
        return false;
    }
    if (!m_lastSummary.error.isEmpty()) {
        m_context.prompter().ShowMess(m_lastSummary.error, MessageKind::Error);
        return false;
    }
    return true;
}

void ExcelImportWizard::finish()
{
    if (!m_previewModel->isComplete()) {
        m_context.prompter().ShowMess(tr("预览没有完整建立，请返回上一步重新建立后再导入！"), MessageKind::Warning);
        return;
    }
    if (!runImport(options(false)))
        return;
    // After refused rows, the marks are refreshed and a dry run runs again so that the page's
    // figures match the data now.
    if (m_lastSummary.refusedRows > 0) {
        showRefusals();
        m_context.prompter().ShowMess(tr("没有写入任何资料：有%1行数据不能导入。").arg(m_lastSummary.refusedRows)
                                          + u'\n'
                                          + tr("错误的行已在表格中以红色标出，点击表格下面的错误可转到该行；"
                                               "改正后再按“完成”，或按“只导入正确的行”导入其余的行。"),
                                      MessageKind::Error);
        runDry();
        return;
    }
    // A run that read no rows is not reported as a success and leaves the dialog open.
    if (m_lastSummary.read == 0) {
        // Nothing was read: no success to report.
        m_context.prompter().ShowMess(tr("文件中没有可导入的资料，没有写入任何资料。"), MessageKind::Warning);
        return;
    }
    m_context.prompter().ShowMess(tr("导入非常成功，请检查资料表核对！")
                                      + possibleDuplicatesText(m_lastSummary, tr("已作为新客户导入")),
                                  MessageKind::Information);
    // The dialog closes only after a successful import.
    accept();
}

void ExcelImportWizard::batchChange()
{
    // By the selection's ranges: a selection of many rows is a few ranges, not a cell each.
    QList<int> rows;
    // The rows are gathered range by range, from the top row to the bottom row of each.
    for (const QItemSelectionRange &range : m_preview->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    if (rows.isEmpty()) {
        m_context.prompter().ShowMess(tr("请选中要更新的行，前面的固定行显示为箭头，") + u'\r' + tr("表示选中行！"),
                                      MessageKind::Information);
        return;
    }
    // The value goes into the current cell's column in every selected row.
    const int column = m_preview->currentIndex().column();
    if (column < 0)
        return;
    ValueDialog dialog(this);
    // Which column changes, and in how many rows, is said where the value is typed.
    dialog.setWindowTitle(tr("批量修改当前列 - %1").arg(m_previewModel->headerData(column, Qt::Horizontal).toString()));
    dialog.setPrompt(tr("请输入“%1”的值（%2行）：")
                         .arg(m_previewModel->headerData(column, Qt::Horizontal).toString())
                         .arg(rows.size()));
    const QString value = dialog.AskValue();
    // An empty answer is taken as a cancel, so a batch change cannot blank a column.
    if (value.isEmpty())
        return;
    m_previewModel->setValue(rows, column, value);
}

void ExcelImportWizard::deleteRows()
{
    QList<int> rows;
    // selectedRows() lists only rows selected across every column; a selection of single cells
    // falls back to the current row.
    for (const QModelIndex &index : m_preview->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty()) {
        const int current = m_preview->currentIndex().row();
        // A single row is deleted only after a Yes. For several rows, only a No answer stops the
        // deletion.
        if (current < 0
            || m_context.prompter().ShowMess(tr("真的要删除当前行吗？"), MessageKind::Question) != Prompter::Yes)
            return;
        rows.append(current);
    } else if (m_context.prompter().ShowMess(tr("真的要删除当前选中的多行数据吗？"), MessageKind::Question)
               == Prompter::No) {
        return;
    }
    m_previewModel->removeRowsAt(rows);
}

void ExcelImportWizard::exportErrors()
{
    // The refusals come from the latest run, dry or real.
    if (m_lastSummary.refusals.isEmpty()) {
        m_context.prompter().ShowMess(tr("没有错误行。"), MessageKind::Information);
        return;
    }
    const QString file = chooseErrorsFile();
    if (file.isEmpty())
        return;
    QString error;
    const int written = writeErrors(file, &error);
    if (written < 0)
        m_context.prompter().ShowMess(error, MessageKind::Error);
    else
        m_context.prompter().ShowMess(tr("已导出%1行错误数据。").arg(written), MessageKind::Information);
}

QString ExcelImportWizard::chooseErrorsFile()
{
    return m_context.prompter().chooseSaveFile(tr("导出错误行"), m_context.home().folder(), tr("Excel文件(*.xlsx)"));
}

int ExcelImportWizard::writeErrors(const QString &file, QString *error)
{
    // The rows whole, every column of the sheet, with what the preview changed in the paired ones.
    QMap<int, QString> reasons;
    QMap<int, QStringList> taken;
    // The refusals of one sheet row are joined with "；" into one reason, and the row's taken
    // values are looked up once.
    for (const ImportRefusal &refusal : std::as_const(m_lastSummary.refusals)) {
        QString &reason = reasons[refusal.row];
        reason += (reason.isEmpty() ? QString() : QStringLiteral("；")) + refusal.text();
        if (!taken.contains(refusal.row)) {
            // A row deleted from the preview has no preview row, so its sheet cells are written
            // unchanged.
            const int r = m_previewModel->rowOfSheetRow(refusal.row);
            taken.insert(refusal.row, r >= 0 ? m_previewModel->rowValues(r) : QStringList());
        }
    }
    if (!m_source) {
        if (error)
            *error = tr("没有打开的导入文件。");
        return -1;
    }
    // The current sheet is read again from the file, so every column appears and not only the
    // mapped ones.
    return ErrorRowsExport::writeWholeRows(*m_source, m_sheets->currentIndex(), m_fields, taken, reasons, file, error);
}

void ExcelImportWizard::importGoodRows()
{
    if (m_busy)
        return;
    if (!m_previewModel->isComplete()) {
        m_context.prompter().ShowMess(tr("预览没有完整建立，请返回上一步重新建立后再导入！"), MessageKind::Warning);
        return;
    }
    // Where the refused rows go is asked before anything is written, so that the good rows and the
    // workbook of the others come in one step.
    QString errorsFile;
    // The file is asked for only when the dry run found refused rows, and closing that dialog
    // stops the import before anything is written.
    if (m_lastSummary.refusedRows > 0) {
        errorsFile = chooseErrorsFile();
        if (errorsFile.isEmpty())
            return;
    }
    ImportOptions good = options(false);
    // skipRefused asks the import to pass over the refused rows instead of refusing the whole run.
    good.skipRefused = true;
    if (!runImport(good))
        return;
    QString text
        = tr("导入完成：新增%1个客户，更新%2个已有客户。").arg(m_lastSummary.created).arg(m_lastSummary.updated);
    if (m_lastSummary.refusedRows > 0) {
        // Refused now though the dry run passed them (another copy took a code meanwhile): they go
        // beside the file imported.
        if (errorsFile.isEmpty())
            errorsFile = QFileInfo(m_fileName->text().trimmed()).absolutePath() + QStringLiteral("/错误行.xlsx");
        QString error;
        if (writeErrors(errorsFile, &error) >= 0)
            text += u'\n'
                + tr("有%1行数据有错误，没有导入，已导出到：%2")
                      .arg(m_lastSummary.refusedRows)
                      .arg(QDir::toNativeSeparators(errorsFile));
        else
            text += u'\n'
                + tr("有%1行数据有错误，没有导入；导出错误行失败：%2").arg(m_lastSummary.refusedRows).arg(error);
    }
    text += possibleDuplicatesText(m_lastSummary, tr("已作为新客户导入"));
    m_context.prompter().ShowMess(text, MessageKind::Information);
    accept();
}

void ExcelImportWizard::showRefusals()
{
    // Per sheet row, the reasons are joined with newlines for the preview's marks, while the list
    // below keeps one line per refusal.
    QHash<int, QString> reasons;
    for (const ImportRefusal &refusal : std::as_const(m_lastSummary.refusals)) {
        QString &reason = reasons[refusal.row];
        reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + refusal.text();
    }
    m_previewModel->setRefusals(reasons);
    // The blocker keeps the clearing and filling from calling goToRefusal().
    const QSignalBlocker quiet(m_refusalList);
    m_refusalList->clear();
    for (const ImportRefusal &refusal : std::as_const(m_lastSummary.refusals)) {
        auto *item = new QListWidgetItem(refusal.text(), m_refusalList);
        // The sheet row is stored on the item because preview rows move with sorting and deletion.
        item->setData(Qt::UserRole, refusal.row);
    }
    m_refusalList->setVisible(m_refusalList->count() > 0);
}

void ExcelImportWizard::goToRefusal(int line)
{
    const QListWidgetItem *item = m_refusalList->item(line);
    if (!item)
        return;
    // The sheet row is turned into the preview's current row, or -1 when that row was deleted.
    const int row = m_previewModel->rowOfSheetRow(item->data(Qt::UserRole).toInt());
    if (row < 0)
        return;
    // The current column is kept, and column 0 is used when there is no current cell.
    const QModelIndex cell = m_previewModel->index(row, std::max(0, m_preview->currentIndex().column()));
    m_preview->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    m_preview->setCurrentIndex(cell);
    m_preview->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ExcelImportWizard::undoImport()
{
    QString error;
    // When there is nothing to undo, *error stays empty; when the lookup fails, it holds the
    // reason.
    const std::optional<ImportRecord> last = ImportHistory::latest(m_context.database(), &error);
    if (!last) {
        m_context.prompter().ShowMess(error.isEmpty() ? tr("没有可以撤销的导入。") : error, MessageKind::Information);
        return;
    }
    if (m_context.prompter().ShowMess(tr("真的要撤销以下导入吗？\n") + last->text(), MessageKind::Question)
        != Prompter::Yes)
        return;
    const UndoOutcome outcome = ImportHistory::undo(m_context.database(), last->id);
    if (!outcome.error.isEmpty()) {
        m_context.prompter().ShowMess(outcome.error, MessageKind::Error);
        return;
    }
    QString text = tr("已撤销导入：删除%1个客户，恢复%2个字段。").arg(outcome.removed).arg(outcome.restored);
    // At most the first 20 kept clients are listed.
    if (!outcome.kept.isEmpty())
        text += tr("\n以下客户此后已有业务记录，予以保留：\n") + outcome.kept.mid(0, 20).join(u'\n');
    m_context.prompter().ShowMess(text, MessageKind::Information);
}
