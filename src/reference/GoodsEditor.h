#pragma once

#include "GoodsCatalogue.h"
#include "widgets/RecordEditor.h"

class MoneyEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "货品资料 - 新增 / 修改 / 复制新增": one goods item. In change mode its navigator walks the
// caller's list; in new mode "连续新增" keeps it open for the next item.
class GoodsEditor : public RecordEditor
{
    Q_OBJECT
public:
    // `item` is the caller's current row (copied from in copy mode, shown in change mode; in new mode
    // only its category is taken over). `cursor` is the caller's list for the navigator.
    GoodsEditor(AppContext &context, EditMode mode, const QVariantMap &item, RecordCursor *cursor = nullptr,
                QWidget *parent = nullptr);

    qint64 savedId() const { return m_savedId; }
    const QString &savedCode() const { return m_savedCode; }

signals:
    void goodsSaved(qint64 id, const QString &code);

protected:
    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;

private:
    void showNextCode();

    GoodsRecord m_record;
    qint64 m_id = 0;
    qint64 m_savedId = 0;
    QString m_savedCode;
    bool m_loading = false;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QComboBox *m_type;
    QLineEdit *m_spec;
    QComboBox *m_unit;
    MoneyEdit *m_price1;
    MoneyEdit *m_price2;
    MoneyEdit *m_price;
    QPlainTextEdit *m_memo;
    QCheckBox *m_flag;
};
