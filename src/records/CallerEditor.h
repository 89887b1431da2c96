#pragma once

#include "CallerBook.h"
#include "widgets/RecordEditor.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "快速来电": one caller record. From the list it adds (with 连续新增) or changes (with the
// navigator, and the box that makes a client of the caller); from the main window it takes a
// quick note alone.
class CallerEditor : public RecordEditor
{
    Q_OBJECT
public:
    enum class Opening { New = 1, Change = 2, Quick = 3 };

    // `current` is the list's current row (change); `cursor` the list for the navigator.
    CallerEditor(AppContext &context, Opening opening, const QVariantMap &current = {}, RecordCursor *cursor = nullptr,
                 QWidget *parent = nullptr);

    Opening opening() const { return m_opening; }
    QCheckBox *makeClientBox() const { return m_makeClient; }
    QWidget *banner() const { return m_banner; }

signals:
    void callerSaved(qint64 id);

protected:
    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearFields();

    CallerBook m_book;
    Opening m_opening;
    qint64 m_id = 0;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPlainTextEdit *m_content;
    QLineEdit *m_name;
    QComboBox *m_callType;
    QDateEdit *m_callDate;
    QComboBox *m_handling;
    QLineEdit *m_operName;
    QPlainTextEdit *m_memo;
    QCheckBox *m_makeClient;
};
