#pragma once

#include "EmployeeFile.h"
#include "EmployeePhoto.h"
#include "widgets/RecordEditor.h"

class CheckedDateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "员工档案编辑": one employee with his photo. The photo is read from the employee's row (the list
// leaves photos out) and saved back as it was unless the user loads or clears one.
class EmployeeEditor : public RecordEditor
{
    Q_OBJECT
public:
    // `current` is the list's current row (change mode); `cursor` the list for the navigator.
    EmployeeEditor(AppContext &context, EditMode mode, const QVariantMap &current, RecordCursor *cursor = nullptr,
                   QWidget *parent = nullptr);

    const EmployeePhoto &photo() const { return m_photo; }
    // Takes the photo as the viewer hands it back (empty: no photo).
    void setPhoto(const EmployeePhoto &photo);
    void choosePicture(); // 载入图片, or a double-click on the picture
    void clearPicture(); // 清空显示
    QLabel *picture() const { return m_picture; }

    bool isModified() const override;

signals:
    void employeeSaved(qint64 id, const QString &code);

protected:
    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNextCode();
    void showPhoto();

    EmployeeRecord m_record;
    qint64 m_id = 0;
    // False when the row could not be read: saving then could lose the stored photo.
    bool m_loaded = true;
    EmployeePhoto m_photo;
    EmployeePhoto m_shownPhoto;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QComboBox *m_sex;
    QComboBox *m_dept;
    QComboBox *m_duty;
    QComboBox *m_xueLI;
    QLineEdit *m_phone;
    CheckedDateEdit *m_birthday;
    QLineEdit *m_SFZcode;
    QLineEdit *m_address;
    QLineEdit *m_email;
    QPlainTextEdit *m_memo;
    QCheckBox *m_flag;
    QLabel *m_picture;
};
