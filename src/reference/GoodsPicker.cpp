/*
 * Runs the goods picker dialog for one of two purposes. When adding lines, each pick hands line
 * values to a callback the caller supplies, and the list then hides the items added so far. When
 * picking a code, one pick accepts the dialog with that code. startAdding and startPickingCode
 * reset the state and run the first query before exec, which is what each public entry point does.
 * The grid is a ListGrid over t_goods whose condition comes from GoodsPick::statement. Row
 * activation, Enter in the grid and the OK button all lead to pick. New goods made here through
 * GoodsEditor are selected after they are saved.
 */
#include "GoodsPicker.h"

#include "core/AppContext.h"
#include "core/Prompter.h"
#include "reference/GoodsEditor.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/ListGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBufferModel.h"
#include "widgets/SqlListModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

GoodsPicker::GoodsPicker(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("DlgGoodXz"));
    setWindowTitle(tr("货品选择"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *categoryLabel = new QLabel(tr("按类别过滤："), this);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cbbGDtype"));
    m_category->setEditable(true);
    m_category->setMinimumWidth(120);
    categoryLabel->setBuddy(m_category);
    auto *searchLabel = new QLabel(tr("请输入商品的编号、名称或产地："), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtQryCode"));
    searchLabel->setBuddy(m_search);
    auto *find = new QPushButton(tr("查询"), this);
    find->setObjectName(QStringLiteral("BitBtn3"));
    // The filter and button layouts have no parent and are owned by the main layout once they are
    // added to it.
    auto *filter = new QHBoxLayout;
    filter->addWidget(categoryLabel);
    filter->addWidget(m_category);
    filter->addWidget(searchLabel);
    filter->addWidget(m_search, 1);
    filter->addWidget(find);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_model = ListGrid::attach(*m_grid, this, context.database(), QStringLiteral("t_goods"),
                               GoodsPick::designedColumns(), {{QStringLiteral("F_code"), true}});
    // Activating a row picks it, just as OK does.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { pick(); });
    ListGrid::addLayoutMenu(*m_grid, this, [this] { saveLayout(); });

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *add = new QPushButton(tr("新增商品"), this);
    add->setObjectName(QStringLiteral("BitBtn4"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    // Enter runs the search in the search box and picks in the grid, never a default button.
    for (QPushButton *button : {find, ok, add, close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    connect(find, &QPushButton::clicked, this, &GoodsPicker::runQuery);
    connect(m_search, &QLineEdit::returnPressed, this, &GoodsPicker::runQuery);
    connect(ok, &QPushButton::clicked, this, &GoodsPicker::pick);
    connect(add, &QPushButton::clicked, this, &GoodsPicker::newGoods);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fillFromCodeList(context.data(), m_category, QStringLiteral("gdtype"));
    // The layout the pop-up menu saves is the one the picker opens with.
    m_grid->loadLayout(context.data(), QStringLiteral("dlggoodxz"));
}

void GoodsPicker::startAdding(GoodsPickMode mode, AddLine addLine)
{
    // Each opening clears the picked codes and IDs, so only items added during this opening are
    // kept out of the list.
    m_purpose = Purpose::Adding;
    m_mode = mode;
    m_addLine = std::move(addLine);
    m_picked.clear();
    m_pickedIds.clear();
    // After the first query the focus goes to the list when it has rows, otherwise to the search
    // box.
    runQuery();
    focusList();
}

void GoodsPicker::startPickingCode(const QString &typed)
{
    m_purpose = Purpose::PickingCode;
    m_chosen.clear();
    // The category is cleared so the typed code is searched across every category.
    m_category->setEditText(QString());
    // Only returnPressed is connected, so setting the text does not query by itself; runQuery
    // below does.
    m_search->setText(typed.trimmed());
    runQuery();
    focusList();
}

void GoodsPicker::focusList()
{
    if (m_model->rowCount() > 0)
        m_grid->view()->setFocus();
    else
        m_search->setFocus();
}

QStringList GoodsPicker::addGoodsToLines(GoodsPickMode mode, AddLine addLine)
{
    startAdding(mode, std::move(addLine));
    exec();
    // Holds every code added during the opening, across all the picks made before the dialog
    // closed.
    return m_picked;
}

QString GoodsPicker::pickCode(const QString &current)
{
    startPickingCode();
    // A cancel, or an accept with no code chosen, returns the code the caller already had.
    if (exec() == QDialog::Accepted && !m_chosen.isEmpty())
        return m_chosen;
    return current;
}

std::optional<QString> GoodsPicker::chooseCode(const QString &typed)
{
    startPickingCode(typed);
    // Unlike pickCode, a cancel gives no value instead of the old code.
    if (exec() == QDialog::Accepted)
        return m_chosen;
    return std::nullopt;
}

GoodsPicker::AddLine GoodsPicker::appendTo(RowBufferModel &lines)
{
    // The lambda refers to lines, so that model must outlive every call through the returned
    // callback.
    return [&lines](const QVariantMap &line) {
        const int row = lines.rowCount();
        // The line is appended at the end. If any field fails, the row is removed again, so no
        // half-filled line remains.
        if (!lines.insertRows(row, 1))
            return false;
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            if (!lines.setFieldValue(row, it.key(), it.value())) {
                lines.removeRows(row, 1);
                return false;
            }
        }
        return true;
    };
}

bool GoodsPicker::runQuery()
{
    const SqlCondition list
        = GoodsPick::statement(m_context.database().dialect(), m_category->currentText(), m_search->text(),
                               m_purpose == Purpose::Adding ? m_pickedIds : QList<qint64>(),
                               GoodsPick::isCommonText(m_context.database(), m_search->text()));
    // Each answer starts at its first item: no hunt through the new list for the old current one,
    // and nothing here shows a count. The first screen is all a search waits for.
    m_grid->view()->selectionModel()->clear();
    if (!ListGrid::run(*m_grid, m_context.prompter(), list, DataGrid::Totals::Later))
        return false;
    // When the clear left no current row, the first row becomes current so Enter and OK have
    // something to pick.
    if (m_model->rowCount() > 0 && !m_grid->view()->currentIndex().isValid())
        m_grid->view()->setCurrentIndex(m_model->index(0, 0));
    return true;
}

bool GoodsPicker::pick()
{
    QTableView *view = m_grid->view();
    const QModelIndex current = view->currentIndex();
    if (m_model->rowCount() == 0 || !current.isValid())
        return false;
    if (m_purpose == Purpose::PickingCode) {
        // Code picking uses only the current row and ignores any other selected rows.
        m_chosen = m_model->value(current.row(), QStringLiteral("F_code")).toString();
        accept();
        return true;
    }
    // Every selected item, in list order; the current one when nothing is selected.
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        rows.append(current.row());
    // Sorting makes the lines arrive in list order, whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    bool picked = false;
    for (int row : std::as_const(rows)) {
        const QVariantMap goods = m_model->rowValues(row);
        const QString code = m_model->value(row, QStringLiteral("F_code")).toString();
        // Without a callback, or when the callback rejects the line, the item is reported and
        // skipped, and the remaining rows are still tried.
        if (!m_addLine || !m_addLine(GoodsPick::lineValues(m_mode, goods))) {
            m_context.prompter().ShowMess(
                tr("货品“%1”不能加入列表！").arg(m_model->value(row, QStringLiteral("F_name")).toString()),
                MessageKind::Warning);
            continue;
        }
        m_picked.append(code);
        m_pickedIds.append(m_model->idAt(row));
        picked = true;
    }
    // Requerying drops the items just added, because their IDs are now excluded, and it makes the
    // first row current again.
    runQuery();
    return picked;
}

void GoodsPicker::newGoods()
{
    const QModelIndex current = m_grid->view()->currentIndex();
    const QVariantMap item = current.isValid() ? m_model->rowValues(current.row()) : QVariantMap();
    // With a current row the editor copies it, so the new goods start from that item's fields;
    // otherwise it starts empty.
    GoodsEditor editor(m_context, item.isEmpty() ? EditMode::New : EditMode::Copy, item, nullptr, this);
    DispFormPos(&editor, FormPosition::Editor, this);
    qint64 saved = 0;
    // saved lives on this stack frame, which outlasts the modal editor. After several saves it
    // holds the last ID.
    connect(&editor, &GoodsEditor::goodsSaved, this, [&saved](qint64 id, const QString &) { saved = id; });
    editor.exec();
    // The list is reread only after a save. A new item is not among the excluded IDs, so it
    // appears and is selected.
    if (saved > 0) {
        runQuery();
        m_grid->selectIds({saved}, saved);
    }
}

void GoodsPicker::saveLayout()
{
    // Saves under "dlggoodxz", the key the constructor loads the layout from.
    if (m_context.prompter().ShowMess(tr("真的要保存当前网格设置吗？"), MessageKind::Confirm) == Prompter::Yes)
        m_grid->saveLayout(m_context.data(), QStringLiteral("dlggoodxz"));
}

void GoodsPicker::keyPressEvent(QKeyEvent *event)
{
    // Enter picks only while the grid has focus; in the search box it goes on to the default
    // handling, where returnPressed runs the query.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_grid->view()) {
        pick();
        return;
    }
    QDialog::keyPressEvent(event);
}
