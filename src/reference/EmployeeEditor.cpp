/*
 * An editor for one t_employee row, built on RecordEditor's body, with each editor bound to a
 * column through setBindings. EmployeeRecord reads the full row, photo included, in change mode
 * and writes it on save. The photo stays outside the bindings. m_photo is what is shown and will
 * be saved, and m_shownPhoto is the state last loaded or saved. isModified compares the two in
 * addition to the base class check. m_loaded blocks saving when the row could not be read.
 * prepareNext resets the form, photo included, and shows the next code preview for another new
 * record.
 */
#include "EmployeeEditor.h"

#include "ImageViewer.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/PickListCombo.h"
#include "widgets/TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The limit is the column's text size from Schema, the same size EmployeeRecord::save checks, so
// the box and the save agree.
void limitTo(QLineEdit *edit, const QString &column, Prompter &prompter)
{
    limitText(edit, Schema::textSize(QStringLiteral("t_employee"), column), prompter);
}

// The combo is made editable so a value not in the list can be typed. It must be editable before
// lineEdit() is used, because a non-editable QComboBox has no line edit.
QComboBox *pickList(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    return box;
}

} // namespace

EmployeeEditor::EmployeeEditor(AppContext &context, EditMode mode, const QVariantMap &current, RecordCursor *cursor,
                               QWidget *parent)
    : RecordEditor(context, tr("员工档案编辑"), parent)
    , m_record(context.database())
{
    setObjectName(QStringLiteral("frmEmpListEdit"));
    setConfirmEscape(true);
    Prompter &prompter = context.prompter();

    auto *group = new QGroupBox(tr("员工档案"), body());
    auto *grid = new QGridLayout(group);
    m_code = new QLineEdit(group);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_code->setReadOnly(true);
    m_code->setFocusPolicy(Qt::NoFocus);
    // The code is never typed. In add mode it only previews the next number, and the number
    // actually saved comes from EmployeeRecord::save. The background colour tells the two modes
    // apart.
    m_code->setStyleSheet(mode == EditMode::Change ? QStringLiteral("QLineEdit { background-color: #A395F2; }")
                                                   : QStringLiteral("QLineEdit { background-color: aqua; }"));
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("edtName"));
    limitTo(m_name, QStringLiteral("F_name"), prompter);
    m_sex = new QComboBox(group);
    m_sex->setObjectName(QStringLiteral("cbbSex"));
    m_sex->addItems({tr("男"), tr("女")});
    m_dept = pickList(group, "cbbDept");
    limitTo(m_dept->lineEdit(), QStringLiteral("F_dept"), prompter);
    m_duty = pickList(group, "cbbDuty");
    limitTo(m_duty->lineEdit(), QStringLiteral("F_duty"), prompter);
    m_xueLI = pickList(group, "cbbXueLI");
    limitTo(m_xueLI->lineEdit(), QStringLiteral("F_xueLI"), prompter);
    m_phone = new QLineEdit(group);
    m_phone->setObjectName(QStringLiteral("edtPhone"));
    limitTo(m_phone, QStringLiteral("F_phone"), prompter);
    m_birthday = new CheckedDateEdit(group);
    m_birthday->setObjectName(QStringLiteral("dtpBirthday"));
    m_birthday->setToday(context.clock().today());
    m_SFZcode = new QLineEdit(group);
    m_SFZcode->setObjectName(QStringLiteral("edtSFZcode"));
    limitTo(m_SFZcode, QStringLiteral("F_SFZcode"), prompter);
    m_address = new QLineEdit(group);
    m_address->setObjectName(QStringLiteral("edtAddress"));
    limitTo(m_address, QStringLiteral("F_address"), prompter);
    m_email = new QLineEdit(group);
    m_email->setObjectName(QStringLiteral("edtEmail"));
    limitTo(m_email, QStringLiteral("F_email"), prompter);
    auto *send = new QPushButton(tr("发件"), group);
    send->setObjectName(QStringLiteral("btnSend"));
    send->setAutoDefault(false);
    connect(send, &QPushButton::clicked, this, [this] { sendMailTo(m_email); });
    m_memo = new QPlainTextEdit(group);
    m_memo->setObjectName(QStringLiteral("memo1"));
    // Tab moves focus out of the memo instead of inserting a tab character.
    m_memo->setTabChangesFocus(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_flag = new QCheckBox(tr("离职停用"), group);
    m_flag->setObjectName(QStringLiteral("cbFlag"));

    auto *email = new QHBoxLayout;
    email->addWidget(m_email, 1);
    email->addWidget(send);
    const QList<std::pair<QString, QWidget *>> rows {
        {tr("员工编号："), m_code},    {tr("员工姓名："), m_name},     {tr("性    别："), m_sex},
        {tr("部    门："), m_dept},    {tr("职    务："), m_duty},     {tr("学    历："), m_xueLI},
        {tr("电    话："), m_phone},   {tr("出生日期："), m_birthday}, {tr("身份证号："), m_SFZcode},
        {tr("住    址："), m_address}, {tr("电子信箱："), m_email},
    };
    // Column 0 holds the labels and column 1 the editors. The code box spans one column, every
    // other editor spans two, and the e-mail row places the box and its send button as one layout.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows.at(i).first, group);
        label->setBuddy(rows.at(i).second);
        grid->addWidget(label, int(i), 0, Qt::AlignRight | Qt::AlignVCenter);
        if (rows.at(i).second == m_email)
            grid->addLayout(email, int(i), 1, 1, 2);
        else
            grid->addWidget(rows.at(i).second, int(i), 1, 1, rows.at(i).second == m_code ? 1 : 2);
    }
    // With eleven rows (0–10), the memo goes on row 11 and the leave checkbox on row 12.
    const int memoRow = int(rows.size());
    auto *memoLabel = new QLabel(tr("备注信息："), group);
    memoLabel->setBuddy(m_memo);
    grid->addWidget(memoLabel, memoRow, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_memo, memoRow, 1, 1, 2);
    grid->addWidget(m_flag, memoRow + 1, 1);

    // The photo beside the first rows.
    m_picture = new QLabel(group);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setFixedSize(102, 100);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    m_picture->setToolTip(tr("双击查看或更换相片"));
    // The filter lets eventFilter turn a double-click on the picture into choosePicture.
    m_picture->installEventFilter(this);
    auto *load = new QPushButton(tr("载入图片"), group);
    load->setObjectName(QStringLiteral("btnLoad"));
    load->setAutoDefault(false);
    auto *clear = new QPushButton(tr("清空显示"), group);
    clear->setObjectName(QStringLiteral("btnClear"));
    clear->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &EmployeeEditor::choosePicture);
    connect(clear, &QPushButton::clicked, this, &EmployeeEditor::clearPicture);
    auto *photo = new QVBoxLayout;
    auto *photoLabel = new QLabel(tr("相    片："), group);
    photo->addWidget(photoLabel);
    photo->addWidget(m_picture, 0, Qt::AlignHCenter);
    photo->addWidget(new QLabel(tr("最佳大小：(102*100)"), group));
    photo->addWidget(load);
    photo->addWidget(clear);
    photo->addStretch(1);
    // The photo column (3) spans rows 0–6, beside the first seven fields. Column 2 stretches so
    // the wide editors take the spare width.
    grid->addLayout(photo, 0, 3, 7, 1);
    grid->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    resize(560, 520);

    setBindings({{m_code, QStringLiteral("F_code")},
                 {m_name, QStringLiteral("F_name")},
                 {m_sex, QStringLiteral("F_sex")},
                 {m_dept, QStringLiteral("F_dept")},
                 {m_duty, QStringLiteral("F_duty")},
                 {m_xueLI, QStringLiteral("F_xueLI")},
                 {m_phone, QStringLiteral("F_phone")},
                 {m_birthday, QStringLiteral("F_birthday")},
                 {m_SFZcode, QStringLiteral("F_SFZcode")},
                 {m_address, QStringLiteral("F_address")},
                 {m_email, QStringLiteral("F_email")},
                 {m_memo, QStringLiteral("F_memo1")},
                 {m_flag, QStringLiteral("F_flag")}});

    fillFromCodeList(context.data(), m_dept, QStringLiteral("dept"));
    fillFromCodeList(context.data(), m_duty, QStringLiteral("duty"));
    fillFromCodeList(context.data(), m_xueLI, QStringLiteral("xueli"));

    setCursor(cursor);
    setMode(mode);
    if (mode == EditMode::Change) {
        showRecord(current);
    } else {
        // A new record starts with empty values, a code preview and a blank picture, because
        // m_photo is still default-constructed.
        setValues({});
        showNextCode();
        showPhoto();
    }
    // Everything shown so far becomes the baseline, so opening the editor never counts as a
    // modification.
    markUnmodified();
    m_name->setFocus();
}

void EmployeeEditor::showNextCode()
{
    // Only a preview. The number is taken again inside the save transaction, so the saved code can
    // differ if another save took this one first.
    m_code->setText(m_record.previewCode().code);
}

void EmployeeEditor::showRecord(const QVariantMap &values)
{
    // The list row carries no photo, so the full row is read again by its F_ID.
    m_id = recordValue(values, QStringLiteral("F_ID")).toLongLong();
    const std::optional<Employee> stored = m_record.read(m_id);
    m_loaded = stored.has_value();
    // With the row unread, OK is disabled, and saveRecord refuses as well. Saving would otherwise
    // write an empty photo over the stored one.
    okButton()->setEnabled(m_loaded);
    if (!m_loaded) {
        // The list's values are shown instead, and the photo is left empty because it could not be
        // read.
        setValues(values);
        m_photo = {};
        context().prompter().ShowMess(tr("读取员工资料失败，请检测数据库连接！"), MessageKind::Error);
    } else {
        const Employee &e = *stored;
        setValues({{QStringLiteral("F_code"), e.code},
                   {QStringLiteral("F_name"), e.name},
                   {QStringLiteral("F_sex"), e.sex},
                   {QStringLiteral("F_dept"), e.dept},
                   {QStringLiteral("F_duty"), e.duty},
                   {QStringLiteral("F_xueLI"), e.xueLI},
                   {QStringLiteral("F_phone"), e.phone},
                   {QStringLiteral("F_birthday"), e.birthday},
                   {QStringLiteral("F_SFZcode"), e.SFZcode},
                   {QStringLiteral("F_address"), e.address},
                   {QStringLiteral("F_email"), e.email},
                   {QStringLiteral("F_memo1"), e.memo1},
                   {QStringLiteral("F_flag"), e.flag}});
        // A file name is kept only alongside image bytes, so a row with a name but no image shows
        // no photo.
        m_photo = {e.image.isEmpty() ? QString() : e.imagePath, e.image};
    }
    // The shown photo becomes the baseline, so isModified starts false for the photo.
    m_shownPhoto = m_photo;
    showPhoto();
}

void EmployeeEditor::showPhoto()
{
    const QImage image = m_photo.image();
    if (image.isNull()) {
        m_picture->clear();
        m_picture->setToolTip(tr("双击查看或更换相片"));
    } else {
        m_picture->setPixmap(QPixmap::fromImage(image));
        m_picture->setToolTip(m_photo.fileName);
    }
}

void EmployeeEditor::setPhoto(const EmployeePhoto &photo)
{
    // An empty photo is replaced by a default one, so clearing compares equal to a baseline that
    // had no photo.
    m_photo = photo.isEmpty() ? EmployeePhoto {} : photo;
    showPhoto();
}

void EmployeeEditor::choosePicture()
{
    // A nullopt result, when nothing is chosen, leaves the current photo as it is.
    if (const std::optional<EmployeePhoto> chosen = ImageViewer::choosePicture(context(), this, m_photo))
        setPhoto(*chosen);
}

void EmployeeEditor::clearPicture()
{
    setPhoto({});
}

bool EmployeeEditor::isModified() const
{
    // Photo changes count as modifications even though the photo has no binding.
    return RecordEditor::isModified() || m_photo != m_shownPhoto;
}

bool EmployeeEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click is consumed here, so it goes no further than opening the photo dialog.
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick) {
        choosePicture();
        return true;
    }
    return RecordEditor::eventFilter(watched, event);
}

SaveOutcome EmployeeEditor::saveRecord(const QVariantMap &values)
{
    if (!m_loaded)
        return SaveOutcome::refused(tr("读取员工资料失败，请检测数据库连接！"), {}, MessageKind::Error);
    Employee employee = Employee::fromValues(values);
    // The photo comes from m_photo, not from values, because the bindings do not carry it.
    employee.imagePath = m_photo.fileName;
    employee.image = m_photo.bytes;
    const EmployeeRecord::Saved saved = m_record.save(mode(), m_id, employee);
    if (!saved.outcome.ok)
        return saved.outcome;
    m_code->setText(saved.code);
    // After a change save, m_id takes the id returned by save.
    if (mode() == EditMode::Change)
        m_id = saved.id;
    // The saved photo becomes the new baseline, so the editor no longer reports it as modified.
    m_shownPhoto = m_photo;
    emit employeeSaved(saved.id, saved.code);
    return saved.outcome;
}

void EmployeeEditor::prepareNext()
{
    // Both photos are cleared together, so the next new record starts unmodified and with no
    // picture.
    setValues({});
    m_photo = {};
    m_shownPhoto = {};
    showPhoto();
    showNextCode();
    m_name->setFocus();
}
