/*
 * Shows the modal sign-in form and passes every decision to an OperatorLogin member: the name for
 * a typed code, the password check, the wait before another try, and whether a new password is
 * needed. confirm hands the code, the shown name and the password to OperatorLogin. A
 * NewPasswordNeeded outcome runs PasswordDialog before asking again, and any outcome other than
 * Stay ends the dialog through finish. Escape, Alt+F4 and close events are swallowed until finish
 * sets m_closing.
 */
#include "LoginDialog.h"

#include "PasswordDialog.h"
#include "SignInGuard.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "widgets/EnterAsTab.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The banner across the top of the dialog.
class Banner : public QWidget
{
public:
    explicit Banner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient runs left to right across the whole banner; the title is inset 18 pixels on
        // the left and 12 on the right and is centred vertically.
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, QColor(22, 76, 140));
        gradient.setColorAt(1, QColor(90, 160, 220));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSize(15);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect().adjusted(18, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, AppInfo::ApplicationTitle);
    }
};

} // namespace

LoginDialog::LoginDialog(AppContext &context, bool reLogin, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_login(context, reLogin)
{
    setObjectName(QStringLiteral("frmOperLogin"));
    setWindowTitle(tr("登录窗口"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(new Banner(this));

    auto *hint = new QLabel(tr("请输入正确的操作员编号及密码，系统超级用户编号“000”，系统初始密码为空："), this);
    hint->setWordWrap(true);
    hint->setContentsMargins(14, 6, 14, 0);
    layout->addWidget(hint);

    auto *group = new QGroupBox(this);
    auto *form = new QFormLayout(group);
    m_code = new QLineEdit(group);
    m_code->setObjectName(QStringLiteral("edtOperCode"));
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("edtOperName"));
    // Only refreshName fills the name; read-only and with no focus policy, it is skipped when
    // moving from the code box to the password box.
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::NoFocus);
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    form->addRow(tr("编  号："), m_code);
    form->addRow(tr("姓  名："), m_name);
    form->addRow(tr("密  码："), m_password);
    auto *groupMargin = new QHBoxLayout;
    groupMargin->setContentsMargins(14, 0, 14, 0);
    groupMargin->addWidget(group);
    layout->addLayout(groupMargin);

    m_wait = new QLabel(this);
    m_wait->setObjectName(QStringLiteral("lblWait"));
    m_wait->setWordWrap(true);
    m_wait->setContentsMargins(14, 0, 14, 0);
    m_wait->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(m_wait);
    m_waitTimer = new QTimer(this);
    // The one-second tick drives the countdown, and refreshWait stops the timer once the wait
    // reaches zero.
    m_waitTimer->setInterval(1000);
    connect(m_waitTimer, &QTimer::timeout, this, &LoginDialog::refreshWait);

    m_ok = new QPushButton(tr("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(14);
    layout->addLayout(buttons);

    new EnterAsTab(this);
    // The name follows the code whenever the box is left. editingFinished alone is not enough: it
    // stays silent on leaving when Qt thinks the text was not edited since it last fired, which a
    // message box in between can bring about.
    connect(m_code, &QLineEdit::editingFinished, this, &LoginDialog::refreshName);
    m_code->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &LoginDialog::cancel);

    // OperatorLogin supplies the starting code; when there is one, focus goes straight to the
    // password.
    m_code->setText(m_login.initialCode());
    refreshName();
    (m_code->text().isEmpty() ? m_code : m_password)->setFocus();
    // The wait line keeps its room when empty, so the dialog does not jump when it shows.
    m_wait->setText(SignInGuard::waitMessage(SignInGuard::MaxWaitSeconds));
    setFixedSize(420, sizeHint().height());
    m_wait->clear();
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on, so the box loses focus as usual.
    if (watched == m_code && event->type() == QEvent::FocusOut)
        refreshName();
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::refreshName()
{
    // Leaving the box again with the code whose name is shown: not asked of the server again. A
    // code without a name (unknown, or the read failed) is looked up each time.
    if (m_nameOf && *m_nameOf == m_code->text() && !m_name->text().isEmpty())
        return;
    // The code is remembered before the lookup. An empty result leaves the name box empty, so the
    // next leave looks the code up again.
    m_nameOf = m_code->text();
    m_name->setText(m_login.lookupName(m_code->text()));
}

void LoginDialog::refreshWait()
{
    // The wait is asked for again on every tick for the code now typed, so editing the code
    // mid-countdown switches to that code's wait.
    const int seconds = m_login.secondsToWait(m_code->text());
    m_wait->setText(seconds > 0 ? SignInGuard::waitMessage(seconds) : QString());
    if (seconds > 0)
        m_waitTimer->start();
    else
        m_waitTimer->stop();
}

void LoginDialog::confirm()
{
    // Brings the name in line with the code first, so the name sent matches the code even if no
    // focus-out has refreshed it.
    refreshName();
    OperatorLogin::Outcome outcome = m_login.confirm(m_code->text(), m_name->text(), m_password->text());
    if (outcome == OperatorLogin::Outcome::NewPasswordNeeded) {
        // PasswordDialog gets the code and the password just typed.
        PasswordDialog newPassword(m_login.context(), m_code->text(), m_password->text(), this);
        const bool set = newPassword.exec() == QDialog::Accepted;
        // afterNewPassword is told whether a new password was set, and its outcome replaces the
        // first one.
        outcome = m_login.afterNewPassword(m_code->text(), m_name->text(), set);
    }
    // Stay keeps the form open: the wait line is updated and focus goes to the box OperatorLogin
    // names, with its text selected for retyping.
    if (outcome != OperatorLogin::Outcome::Stay) {
        finish(outcome);
        return;
    }
    refreshWait();
    if (m_login.focus() == OperatorLogin::Focus::Code) {
        m_code->setFocus();
        m_code->selectAll();
    } else {
        m_password->setFocus();
        m_password->selectAll();
    }
}

void LoginDialog::cancel()
{
    finish(m_login.cancel());
}

void LoginDialog::finish(OperatorLogin::Outcome outcome)
{
    // m_closing lets closeEvent pass; done returns Accepted only for SignedIn, so the exec result
    // and outcome() agree.
    m_outcome = outcome;
    m_closing = true;
    done(outcome == OperatorLogin::Outcome::SignedIn ? QDialog::Accepted : QDialog::Rejected);
}

void LoginDialog::closeEvent(QCloseEvent *event)
{
    // Only the two buttons close the dialog (Alt+F4 and the window manager are ignored).
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape would otherwise reject the dialog without an outcome; both keys are accepted and
    // dropped.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_F4 && event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

OperatorLogin::Outcome LoginDialog::ShowLogin(AppContext &context, bool reLogin, QWidget *parent)
{
    // The outcome is read rather than the exec result, which only tells SignedIn apart from
    // everything else.
    LoginDialog dialog(context, reLogin, parent);
    dialog.exec();
    return dialog.outcome();
}
