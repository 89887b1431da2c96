/*
 * Shows the goods catalogue as a filterable list over t_goods and routes the toolbar commands to
 * the goods editor, the delete prompt, printing, template design and export. A change to the
 * search text or the category, the F8 button, the first show and each save from the editor all
 * call runQuery, which builds a new SQL condition from both filters and reruns the list model. The
 * third status panel holds the model's total count. It is refreshed after each query and again
 * when the background reader reports totals. The grid layout saved under "GoodSet" is loaded on
 * the first show only, before the first query.
 */
#include "GoodsCatalogueWindow.h"

#include "GoodsCatalogue.h"
#include "GoodsEditor.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "reports/ReportDesigner.h"
#include "reports/ShowTemplate.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/GridExport.h"
#include "widgets/ListGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/SqlListModel.h"
#include "widgets/WindowCommands.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

GoodsCatalogueWindow::GoodsCatalogueWindow(AppContext &context, QWidget *parent)
    : ListWindow(context, parent)
{
    setObjectName(QStringLiteral("frmGoodGL"));
    setWindowTitle(tr("货品资料设置"));
    setCloseQuestion(true);

    QToolButton *add = addButton(QStringLiteral("sbAdd"), tr("添加(F2)"), QKeySequence(Qt::Key_F2));
    QToolButton *copy = addButton(QStringLiteral("sbCopy"), tr("复制(F5)"), QKeySequence(Qt::Key_F5));
    QToolButton *edit = addButton(QStringLiteral("sbEdit"), tr("修改(F3)"), QKeySequence(Qt::Key_F3));
    QToolButton *remove = addButton(QStringLiteral("sbDel"), tr("删除(F4)"), QKeySequence(Qt::Key_F4));
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("sbPrint"), tr("打印"));
    // Designing a template needs the report designer, which is not part of the program yet.
    QToolButton *design = addButton(QStringLiteral("sbSet"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("sbExport"), tr("导出"));
    addSeparator();
    QToolButton *closeButton = addButton(QStringLiteral("sbClose"), tr("关闭"));
    // Only add, change and delete are given roles; copy, print, design, export and close stay
    // plain buttons.
    setRoleButton(Role::New, add);
    setRoleButton(Role::Change, edit);
    setRoleButton(Role::Delete, remove);
    connect(add, &QToolButton::clicked, this, &GoodsCatalogueWindow::addItem);
    connect(copy, &QToolButton::clicked, this, &GoodsCatalogueWindow::copyItem);
    connect(edit, &QToolButton::clicked, this, &GoodsCatalogueWindow::editItem);
    connect(remove, &QToolButton::clicked, this, &GoodsCatalogueWindow::deleteItem);
    connect(print, &QToolButton::clicked, this, &GoodsCatalogueWindow::printList);
    connect(design, &QToolButton::clicked, this, &GoodsCatalogueWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &GoodsCatalogueWindow::exportList);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);

    // The filter row is built inside the list window's filter panel, which parents every widget in
    // it.
    auto *filter = new QHBoxLayout(filterPanel());
    filter->setContentsMargins(6, 4, 6, 4);
    auto *searchLabel = new QLabel(tr("请输入商品的编号、名称或备注："), filterPanel());
    m_search = new QLineEdit(filterPanel());
    m_search->setObjectName(QStringLiteral("edtQryCode"));
    searchLabel->setBuddy(m_search);
    auto *categoryLabel = new QLabel(tr("按类别过滤："), filterPanel());
    m_category = new QComboBox(filterPanel());
    m_category->setObjectName(QStringLiteral("cbbGDtype"));
    m_category->setEditable(true);
    m_category->setMinimumWidth(120);
    categoryLabel->setBuddy(m_category);
    auto *find = new QToolButton(filterPanel());
    find->setObjectName(QStringLiteral("sbFind"));
    find->setText(tr("查询(F8)"));
    filter->addWidget(searchLabel);
    filter->addWidget(m_search, 1);
    filter->addWidget(categoryLabel);
    filter->addWidget(m_category);
    filter->addWidget(find);
    bindKey(QKeySequence(Qt::Key_F8), find);
    connect(find, &QToolButton::clicked, this, &GoodsCatalogueWindow::runQuery);
    // Each keystroke in the search box and each category change reruns the list at once, so F8
    // only repeats the current filter.
    connect(m_search, &QLineEdit::textChanged, this, &GoodsCatalogueWindow::runQuery);
    connect(m_category, &QComboBox::currentTextChanged, this, &GoodsCatalogueWindow::runQuery);
    // The categories come from the "gdtype" code list, the same list the editor offers for the
    // item's type.
    fillFromCodeList(context.data(), m_category, QStringLiteral("gdtype"));

    // The model is bound to t_goods with the designed columns and F_code as its sort key.
    m_model = ListGrid::attach(*grid(), this, context.database(), QStringLiteral("t_goods"),
                               GoodsCatalogue::designedColumns(), {{QStringLiteral("F_code"), true}});
    // The count of a long list comes after its first rows, from the background reader.
    connect(m_model, &SqlListModel::totalsChanged, this, &GoodsCatalogueWindow::showCount);
    // Activating a row goes through the edit button, so it opens the editor only while that button
    // is enabled.
    connect(grid(), &DataGrid::rowActivated, this, [this] { clickIfEnabled(button(QStringLiteral("sbEdit"))); });

    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });

    // Three status panels; showCount writes into the one at index 2.
    setStatusPanels({120, 120, 160});
    resize(760, 480);
}

GoodsCatalogueWindow::~GoodsCatalogueWindow() = default;

void GoodsCatalogueWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // showEvent also runs each time the window is shown again, but the layout and the first query
    // must happen once.
    if (m_shown)
        return;
    m_shown = true;
    grid()->loadLayout(context().data(), QStringLiteral("GoodSet"));
    runQuery();
}

bool GoodsCatalogueWindow::runQuery()
{
    const SqlCondition list
        = GoodsCatalogue::statement(context().database().dialect(), m_category->currentText(), m_search->text());
    // If the list fails to run, the count panel keeps the text from the previous query.
    if (!runList(list))
        return false;
    showCount();
    return true;
}

void GoodsCatalogueWindow::showCount()
{
    // For a long list the total may not be known yet when a query returns; totalsChanged calls
    // this again once it is.
    statusPanel(2)->setText(tr("记录数：") + QString::number(m_model->totalCount()));
}

void GoodsCatalogueWindow::openEditor(EditMode mode)
{
    // The current row is passed in every mode. In new mode the editor keeps only its category, so
    // a new item starts in the category of the selected row.
    const QVariantMap current = cursor()->current();
    // Only change mode gets the cursor, so only there can the editor's navigator walk this list.
    GoodsEditor editor(context(), mode, current, mode == EditMode::Change ? cursor() : nullptr, this);
    DispFormPos(&editor, FormPosition::Editor, this);
    // The editor emits once per successful save, which can happen several times in continuous
    // adding. Each save requeries and selects the saved row by its ID while the modal editor is
    // still open.
    connect(&editor, &GoodsEditor::goodsSaved, this, [this](qint64 id, const QString &) {
        runQuery();
        grid()->selectIds({id}, id);
    });
    editor.exec();
}

void GoodsCatalogueWindow::addItem()
{
    openEditor(EditMode::New);
}

void GoodsCatalogueWindow::copyItem()
{
    openEditor(EditMode::Copy);
}

void GoodsCatalogueWindow::editItem()
{
    // A position below zero means there is no current row, even when rows exist.
    if (m_model->rowCount() == 0 || cursor()->position() < 0) {
        context().prompter().ShowMess(tr("此表为空，没有记录需要修改！"), MessageKind::Error);
        return;
    }
    openEditor(EditMode::Change);
}

void GoodsCatalogueWindow::deleteItem()
{
    const QVariantMap current = cursor()->current();
    // Unlike editItem, an empty list or a missing current row returns without a message.
    if (m_model->rowCount() == 0 || current.isEmpty())
        return;
    const QString name = m_model->value(cursor()->position(), QStringLiteral("F_name")).toString();
    if (context().prompter().ShowMess(GoodsCatalogue::deleteQuestion(name), MessageKind::Confirm) == Prompter::No)
        return;
    // The row is deleted by the grid's current ID, and the list is reread only when DeleteRecord
    // reports success.
    if (context().data().DeleteRecord(QStringLiteral("t_goods"), grid()->currentId()))
        runQuery();
}

void GoodsCatalogueWindow::exportList()
{
    // When the grid yields no source, nothing is exported.
    if (const auto source = grid()->makeSource())
        ExportGridToExcel(this, *source, tr("货品资料档案列表"), context());
}

void GoodsCatalogueWindow::saveLayout()
{
    // Saves under "GoodSet", the same key that the first show loads.
    if (context().prompter().ShowMess(tr("真的要保存当前网格设置吗？"), MessageKind::Confirm) == Prompter::Yes)
        grid()->saveLayout(context().data(), QStringLiteral("GoodSet"));
}

void GoodsCatalogueWindow::designPrintout()
{
    ReportRenderer::Datasets datasets;
    // The list goes to the template as the dataset "frxDM", the same name printList uses.
    datasets.insert(QStringLiteral("frxDM"), listDataset(*m_model));
    DesignTemplate(context(), templatePath(context(), QStringLiteral("frGoodSet.fr3")), datasets, this);
}

bool GoodsCatalogueWindow::printList()
{
    // An empty list opens no template and returns false.
    if (m_model->rowCount() == 0)
        return false;
    TemplateInputs inputs;
    inputs.datasets.insert(QStringLiteral("frxDM"), listDataset(*m_model));
    ShowTemplate(context(), this, QStringLiteral("frGoodSet.fr3"), inputs);
    return true;
}
