#pragma once

#include "GoodsPick.h"

#include <QDialog>

#include <functional>
#include <optional>

class AppContext;
class DataGrid;
class QComboBox;
class QLineEdit;
class RowBufferModel;
class SqlListModel;

// "货品选择": the goods catalogue to pick from. Adding lines, each pick goes at once to the caller's
// lines and leaves the list for the rest of the opening; picking one code, the dialog closes with
// the chosen item's code.
class GoodsPicker : public QDialog
{
    Q_OBJECT
public:
    // Takes the new line's fields; false when the target refused them (the goods stays on offer).
    using AddLine = std::function<bool(const QVariantMap &line)>;

    explicit GoodsPicker(AppContext &context, QWidget *parent = nullptr);

    // Shows the dialog until it is closed, handing each picked goods to `addLine` in `mode`'s
    // fields. Returns the codes picked.
    QStringList addGoodsToLines(GoodsPickMode mode, AddLine addLine);
    // Shows the whole catalogue; the code of the item picked, or `current` unchanged when the dialog
    // is closed without a pick.
    QString pickCode(const QString &current);
    // Shows the goods whose code or name holds `typed` (a code typed before the picker opened),
    // the focus in the list (in the search box when nothing matches): the code picked, or nothing
    // when the dialog is closed without a pick.
    std::optional<QString> chooseCode(const QString &typed);

    // A target for addGoodsToLines: appends a row to the model and fills it.
    static AddLine appendTo(RowBufferModel &lines);

    // What the two operations do before the dialog runs, for tests and callers that run it.
    void startAdding(GoodsPickMode mode, AddLine addLine);
    void startPickingCode(const QString &typed = {});

    // Double click, Enter in the grid and "确定": picks the selected items (the current one when
    // none is selected). False when nothing was picked.
    bool pick();
    bool runQuery(); // 查询
    void newGoods(); // 新增商品

    const QStringList &pickedCodes() const { return m_picked; }
    const QString &chosenCode() const { return m_chosen; }
    DataGrid *grid() const { return m_grid; }
    SqlListModel *model() const { return m_model; }
    QLineEdit *searchBox() const { return m_search; }
    QComboBox *categoryBox() const { return m_category; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void saveLayout();
    // Typing goes to the list of what is on offer, or to the search box when it is empty; never
    // to the category filter.
    void focusList();

    AppContext &m_context;
    enum class Purpose { Adding, PickingCode } m_purpose = Purpose::PickingCode;
    GoodsPickMode m_mode = GoodsPickMode::SalesDocument;
    AddLine m_addLine;
    QStringList m_picked;
    // What this opening picked, left out of the list; kept here, not in a table every copy shares.
    QList<qint64> m_pickedIds;
    QString m_chosen;
    DataGrid *m_grid;
    SqlListModel *m_model;
    QLineEdit *m_search;
    QComboBox *m_category;
};
