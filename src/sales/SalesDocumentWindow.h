#pragma once

#include "SalesDocument.h"
#include "SalesDocumentPrint.h"

#include <QDialog>

class AppContext;
class CheckedDateEdit;
class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SalesFileBox;
class SalesLinesGrid;

// "客户货品销售管理": the sales documents of one day, one at a time, browsed, added, changed,
// deleted and printed. The window only maps its controls to a SalesDocument.
class SalesDocumentWindow : public QDialog
{
    Q_OBJECT
public:
    SalesDocumentWindow(AppContext &context, QWidget *parent = nullptr);
    ~SalesDocumentWindow() override;

    void setBrowseDate(const QDate &day); // before showing
    void setDocumentToLocate(const QString &code); // before showing; empty = the day's last

    bool isEditing() const { return m_editMode; }
    // A document being edited whose fields or lines differ from what was last shown.
    bool isModified() const;
    SalesDocument &document() { return m_document; }
    const QList<SalesHeader> &day() const { return m_day; }
    int position() const { return m_position; }
    SalesLinesGrid *lines() const { return m_lines; }

    // The commands of the tool bar.
    void newDocument();
    void editDocument();
    bool saveDocument();
    void cancelEditing();
    void deleteDocument();
    // 0 first, 1 prior, 2 next, 3 last.
    void move(int where);
    void print(SalesDocumentPrint::Form form);
    void design(SalesDocumentPrint::Form form);
    // The client of the document being edited (a t_client row, as the client picker gives it).
    void setClient(const QVariantMap &client);
    void pickClient();
    // F9 / F10 and the buttons 增行 / 删行.
    void addLine();
    void deleteLine();
    void pickGoods();

    // Reads the browse day again and shows its document to locate, or its last.
    bool loadDay();

signals:
    // A document was saved or deleted: lists of documents shown elsewhere read again.
    void documentsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    // "当前记录已修改，要放弃修改吗？" when there are changes; true when they may be dropped.
    bool confirmDiscard();
    void dropEditing();
    QStringList fieldTexts() const;
    QWidget *buildHeader();
    QWidget *buildBottom();
    void buildToolBar(QWidget *bar);
    QToolButton *toolButton(QWidget *bar, const QString &name, const QString &text);
    void setEditMode(bool editing);
    void showCurrent();
    void showHeader();
    void showBlank();
    void readControls();
    void updateMoveButtons();
    void fillShippers();
    void positionOn(qint64 id, const QString &code);

    AppContext &m_context;
    SalesDocument m_document;
    QDate m_browseDate;
    QString m_locate;
    QList<SalesHeader> m_day;
    int m_position = -1;
    bool m_editMode = false;
    bool m_editing = false; // a stored document is being changed
    bool m_shown = false;
    bool m_shipperFixed = false;
    QStringList m_shownFields; // the header as edit mode began

    QToolButton *m_new = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_set = nullptr;
    QToolButton *m_exit = nullptr;
    QDateEdit *m_dayPicker = nullptr;
    QWidget *m_fields = nullptr;
    QWidget *m_bottom = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_shipper = nullptr;
    QDateEdit *m_shipDate = nullptr;
    QLineEdit *m_clientCode = nullptr;
    QToolButton *m_clientButton = nullptr;
    QLineEdit *m_clientName = nullptr;
    QLineEdit *m_oldCode = nullptr;
    QLineEdit *m_receiver = nullptr;
    CheckedDateEdit *m_receiveDate = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_address = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    SalesFileBox *m_file = nullptr;
    QLineEdit *m_operName = nullptr;
    QAction *m_addLine = nullptr;
    QAction *m_deleteLine = nullptr;
    SalesLinesGrid *m_lines = nullptr;
};
