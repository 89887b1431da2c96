#pragma once

#include "ClientRecord.h"
#include "widgets/RecordEditor.h"
#include "widgets/RowBuffer.h"

class CheckedDateEdit;
class DataGrid;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RowBufferModel;

// "客户档案 - 新增 / 修改": one client with its contacts and products. The contacts and products are
// edited in grids held in memory and written with the client in one transaction. In change mode
// the navigator walks the main window's client list.
class ClientEditor : public RecordEditor
{
    Q_OBJECT
public:
    enum Page { MemoPage = 0, MainContactPage = 1, ContactsPage = 2, ProductsPage = 3, CustomPage = 4 };
    // Columns of the product grid that its Enter and its goods button work on.
    static constexpr int ProductCodeColumn = 0;
    static constexpr int ProductNameColumn = 1;
    static constexpr int ProductPriceColumn = 5;

    // `cursor` is the main window's client list, walked by the navigator in change mode.
    ClientEditor(AppContext &context, RecordCursor *cursor = nullptr, QWidget *parent = nullptr);

    // Shows the editor modally: mode new, change (the list's current client `current`) or copy (a
    // new client prefilled from `current`, without its contacts and products). The dialog's result.
    int OpenEditor(EditMode mode, const QVariantMap &current = {});
    // What OpenEditor does before the window runs; false when the client cannot be read (told).
    bool prepare(EditMode mode, const QVariantMap &current = {});

    // The client last saved, by F_ID.
    qint64 savedId() const { return m_savedId; }
    // A save wrote contacts or products: the pages that show them are stale.
    bool linesSaved() const { return m_linesSaved; }
    // What the caller reads after a changed client is saved, sent to the server with the save.
    void setReadsAfterSave(ClientRecord::ReadsAfterSave reads) { m_record.setReadsAfterSave(std::move(reads)); }
    qint64 clientNumber() const { return m_number; }

    QTabWidget *pages() const { return m_pages; }
    DataGrid *contactGrid() const { return m_contactGrid; }
    DataGrid *productGrid() const { return m_productGrid; }
    RowBuffer &contacts() { return m_contacts; }
    RowBuffer &products() { return m_products; }

    bool isModified() const override;

    // The buttons below the pages: a new row / delete the current row of the page's grid.
    void addLine();
    void deleteLine();
    // 打开.
    void openHomepage();
    // The button beside 行业类别.
    void pickIndustry();
    // The "..." of a product's name: goods picked from the catalogue become product lines.
    void pickProducts();
    // Enter in the product grid at `index`: a typed code fills the line from the catalogue.
    void productEnter(const QModelIndex &index);

signals:
    void clientSaved(qint64 id);

protected:
    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFields();
    QWidget *buildMainContactPage();
    QWidget *buildCustomPage();
    DataGrid *buildGrid(RowBuffer &rows, RowBufferModel *&model, const QString &name, const QString &table,
                        const QStringList &columns);
    QComboBox *pickList(const QString &name, const QString &codeType);
    void showFields(const QVariantMap &row);
    void clearFields();
    void showCode(bool automatic);
    void loadLines(qint64 clientNumber);
    void showSalesmen();
    void showCustomCaptions();
    void updateLineButtons();
    void followMainContact(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    ClientRecord m_record;
    qint64 m_id = 0;
    qint64 m_number = 0;
    qint64 m_savedId = 0;
    bool m_linesSaved = false;
    QString m_storedCode;
    RowBuffer m_contacts;
    RowBuffer m_products;
    // The client whose contacts and products the buffers hold; -1 before the first read.
    qint64 m_linesOf = -1;
    // The code lists of the boxes, filled in one read once the window is built.
    QList<std::pair<QComboBox *, QString>> m_codeListBoxes;
    RowBufferModel *m_contactModel = nullptr;
    RowBufferModel *m_productModel = nullptr;
    DataGrid *m_contactGrid = nullptr;
    DataGrid *m_productGrid = nullptr;
    QTabWidget *m_pages = nullptr;
    QPushButton *m_newLine = nullptr;
    QPushButton *m_deleteLine = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_industry = nullptr;
    QLineEdit *m_homepage = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_contactEmail = nullptr;
    QComboBox *m_country = nullptr;
    QComboBox *m_salesman = nullptr;
    QDateEdit *m_editDate = nullptr;
    QList<QLabel *> m_customLabels;
    QList<CheckedDateEdit *> m_customDates;
    QList<FieldBinding> m_bindings;
    bool m_salesmanFixed = false;
};
