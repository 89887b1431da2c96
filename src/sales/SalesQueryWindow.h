#pragma once

#include "SalesQuery.h"
#include "widgets/ListWindow.h"

class ButtonEdit;
class CheckedDateEdit;
class QComboBox;
class QLineEdit;
class SqlListModel;

// "客户商品销售查询": the sales documents of all clients the operator may see, searched by shipping
// and receiving dates, people, texts and the goods in their lines; printed, exported, and opened
// in the sales document window.
class SalesQueryWindow : public ListWindow
{
    Q_OBJECT
public:
    explicit SalesQueryWindow(AppContext &context, QWidget *parent = nullptr);
    ~SalesQueryWindow() override;

    SqlListModel *model() const { return m_model; }
    SalesQueryFilter filter() const;

    bool runQuery(); // 查询 (Ctrl+Q)
    void openToday(); // 编辑: the sales document window on today
    // Double click: the sales document window on the row's day, at its document.
    void openCurrent();
    bool printList(); // 打印, nothing on an empty result
    void designPrintout(); // 设置
    void exportList(); // 导出
    void pickClient(); // the client box's button
    void pickGoods(); // the goods code box's button

signals:
    // The document window opened from here saved or deleted a document.
    void documentsChanged();

private:
    void openDocumentWindow(const QDate &day, const QString &code);
    void saveLayout();

    SqlListModel *m_model;
    CheckedDateEdit *m_shippedFrom;
    CheckedDateEdit *m_shippedTo;
    CheckedDateEdit *m_receivedFrom;
    CheckedDateEdit *m_receivedTo;
    ButtonEdit *m_client;
    QComboBox *m_shipper;
    QLineEdit *m_sourceNumber;
    QLineEdit *m_receiver;
    QLineEdit *m_receiverPhone;
    QLineEdit *m_address;
    ButtonEdit *m_goodsCode;
    QLineEdit *m_goodsName;
    QComboBox *m_goodsType;
};
