#pragma once

#include "SalesDocument.h"
#include "widgets/RecordEditor.h"

class CheckedDateEdit;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SalesFileBox;
class SalesLinesGrid;

// "销售管理 - 新增 / 修改": a sales document of the client selected in the main window, with the
// client's card beside it. It never moves a document to another client. In change mode the
// navigator walks the client's sales documents.
class SalesEntryDialog : public RecordEditor
{
    Q_OBJECT
public:
    // Grid columns its Enter works on.
    static constexpr int CodeColumn = 0;
    static constexpr int NameColumn = 1;
    static constexpr int QuantityColumn = 5;
    static constexpr int PriceColumn = 6;

    SalesEntryDialog(AppContext &context, RecordCursor *cursor = nullptr, QWidget *parent = nullptr);
    ~SalesEntryDialog() override;

    // For the client `clientId` (its F_ID): a new document, or in change mode the document
    // `current` (by F_ID). False when either cannot be read (told).
    bool prepare(EditMode mode, qint64 clientId, const QVariantMap &current = {});

    SalesDocument &document() { return m_document; }
    SalesLinesGrid *lines() const { return m_lines; }
    QPlainTextEdit *summary() const { return m_summary; }
    qint64 savedId() const { return m_savedId; }

    bool isModified() const override;

    // Button5 / Button3.
    void addLine();
    void deleteLine();
    // Enter in the grid at `index`: a typed code fills the line from the catalogue; Enter on the
    // price starts the next line.
    void lineEnter(const QModelIndex &index);

signals:
    // A document was written: its F_ID.
    void documentSaved(qint64 id);

protected:
    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;

private:
    void showDocument();
    void showShippers();

    SalesDocument m_document;
    QVariantMap m_client;
    qint64 m_savedId = 0;
    bool m_shipperFixed = false;
    QPlainTextEdit *m_summary;
    QLineEdit *m_code;
    QComboBox *m_shipper;
    SalesLinesGrid *m_lines;
    SalesFileBox *m_file;
};
