#pragma once

#include "core/EditMode.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

class AppContext;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A control of an editor and the column it shows.
struct FieldBinding
{
    QWidget *control = nullptr;
    QString field;
};

// The caller's list that an editor's navigator walks in change mode.
class RecordCursor
{
public:
    virtual ~RecordCursor() = default;
    virtual int count() const = 0;
    virtual int position() const = 0;
    // Makes the row at `position` the list's current one; false when it cannot.
    virtual bool moveTo(int position) = 0;
    virtual QVariantMap current() const = 0;
};

// The form every record editor shares: modes new/change/copy with the caption "<kind> - 新增",
// "<kind> - 修改" or the copy caption, "连续新增" in new mode, a navigator over the caller's list in
// change mode, Enter as Tab outside multi-line boxes, Ctrl+S for "确定", Esc for "取消". Concrete
// editors put their controls into body(), declare which control shows which column, and save
// through their own plain class.
class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    RecordEditor(AppContext &context, const QString &kind, QWidget *parent = nullptr);

    EditMode mode() const { return m_mode; }
    QString kind() const { return m_kind; }
    static QString captionOf(const QString &kind, EditMode mode,
                             const QString &copyCaption = QStringLiteral("复制新增"));

    // The values the controls show, by column.
    QVariantMap values() const;
    // Fills the controls; columns without a control are ignored, controls without a value cleared.
    void setValues(const QVariantMap &values);
    // Shows one value in the field's control, leaving the others as they are.
    void setFieldValue(const QString &field, const QVariant &value);
    QWidget *control(const QString &field) const;
    // True when the controls differ from what was last shown or saved; editors with grids add
    // their unsaved rows.
    virtual bool isModified() const;
    // "当前记录已修改，要放弃修改吗？" when there are changes; true when they may be dropped.
    bool confirmDiscard();

    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *continuousBox() const { return m_continuous; }
    QWidget *navigator() const { return m_navigator; }

signals:
    // After each successful save, before the editor closes or clears itself.
    void saved(const QVariantMap &values);

protected:
    QWidget *body() const { return m_body; }
    AppContext &context() const { return m_context; }
    void setBindings(const QList<FieldBinding> &bindings);
    void setCopyCaption(const QString &caption) { m_copyCaption = caption; }
    // Esc asks "真的要退 "<caption>" 操作界面吗？" before cancelling.
    void setConfirmEscape(bool confirm) { m_confirmEscape = confirm; }
    void setCursor(RecordCursor *cursor);

    // Sets the mode: caption, "连续新增" and the navigator. Call before showing, then show values.
    void setMode(EditMode mode);
    // What is on screen now counts as unchanged.
    void markUnmodified();

    // Validates and writes the values in one transaction.
    virtual SaveOutcome saveRecord(const QVariantMap &values) = 0;
    // After a save in new mode with "连续新增": the form cleared for the next record.
    virtual void prepareNext() = 0;
    // The navigator landed on another row of the caller's list.
    virtual void showRecord(const QVariantMap &values);

    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;

public:
    // "发件": a new mail message to the address in `address`; "非法电子邮箱！" and the focus back
    // on it when the text is no address.
    void sendMailTo(QLineEdit *address);
    // "确定": validates, saves, then closes or clears for the next record.
    bool confirm();
    // Navigator: 0 first, 1 prior, 2 next, 3 last. False when it did not move.
    bool navigate(int where);

private:
    // False, with the field named and focused, when a text holds a NUL character.
    bool refuseNulText(const QVariantMap &current);
    // False, with the box focused, when a salesman box limited to some names holds another typed one.
    bool refuseUnlistedNames();
    void updateNavigator();
    QVariant controlValue(QWidget *control) const;
    void setControlValue(QWidget *control, const QVariant &value);

    AppContext &m_context;
    QString m_kind;
    QString m_copyCaption = QStringLiteral("复制新增");
    EditMode m_mode = EditMode::New;
    bool m_confirmEscape = false;
    QList<FieldBinding> m_bindings;
    QVariantMap m_shown;
    RecordCursor *m_cursor = nullptr;
    QWidget *m_body;
    QCheckBox *m_continuous;
    QWidget *m_navigator;
    QList<QToolButton *> m_navButtons;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
