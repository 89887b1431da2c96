/*
 * A dialog that builds its editors on two tabs, fills them once in the constructor from
 * CustomSettingsStore::load, and on "确定" gathers every editor back into a CustomSettings for
 * CustomSettingsStore::save. Notices that load writes into m_notices wait until the first show and
 * then appear once as a warning. When load returns nothing, the OK button stays disabled, so
 * defaults never overwrite the stored values. A failed save keeps the dialog open unless the
 * failure is only a warning. In that case the warning is shown, then the success message, and the
 * dialog closes.
 */
#include "CustomSettingsWindow.h"

#include "CustomSettings.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/EnterAsTab.h"
#include "widgets/TextLimit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

CustomSettingsWindow::CustomSettingsWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmZDYset"));
    setWindowTitle(tr("自定义设置"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(tr("客服信息中的自定义项目，根据你的需要，可以自定义字段名称\n"
                               "字符项1--字符项5为文本型;  数值项1--数值项3为数值型;  \n"
                               "日期项1--日期项3为日期型"),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(note);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages);

    auto *numbers = new QWidget(pages);
    numbers->setObjectName(QStringLiteral("TabSheet1"));
    auto *numberForm = new QFormLayout(numbers);
    pages->addTab(numbers, tr("小数位数"));
    // The 0 to 8 range is the same range load accepts for decimals, so a stored value outside it
    // never reaches these boxes.
    m_quantity = addSpin(QStringLiteral("rsAmount"), 0, 8);
    m_price = addSpin(QStringLiteral("rsPrice"), 0, 8);
    m_amount = addSpin(QStringLiteral("rsTotal"), 0, 8);
    numberForm->addRow(tr("数    量："), m_quantity);
    numberForm->addRow(tr("单    价："), m_price);
    numberForm->addRow(tr("金    额："), m_amount);
    m_autoCode = new QCheckBox(tr("自动生成客户助记码"), numbers);
    m_autoCode->setObjectName(QStringLiteral("cbZDcode"));
    numberForm->addRow(m_autoCode);
    // The box holds 5 to 30 rows. A loaded value outside that range is clamped by QSpinBox, so a
    // stored 40 would show and save as 30.
    m_printRows = addSpin(QStringLiteral("rsPrintNum"), CustomSettings::MinPrintRows, CustomSettings::MaxPrintRows);
    numberForm->addRow(tr("单据打印行数："), m_printRows);
    // The same switch as in the reminder overview itself.
    m_reminders = new QCheckBox(tr("每次启动弹出提醒窗口"), numbers);
    m_reminders->setObjectName(QStringLiteral("cbAwoke"));
    numberForm->addRow(m_reminders);

    auto *custom = new QWidget(pages);
    custom->setObjectName(QStringLiteral("TabSheet2"));
    auto *customForm = new QFormLayout(custom);
    pages->addTab(custom, tr("自定义项目"));
    const QStringList labels {tr("字符项一："), tr("字符项二："), tr("字符项三："), tr("字符项四："),
                              tr("字符项五："), tr("数值项一："), tr("数值项二："), tr("数值项三："),
                              tr("日期项一："), tr("日期项二："), tr("日期项三：")};
    // Object names follow the index. Indexes 0–4 give edtZF1–edtZF5, 5–7 give edtSZ1–edtSZ3 (i−4),
    // and 8–10 give edtRQ1–edtRQ3 (i−7). For example, i=6 gives edtSZ2 and i=9 gives edtRQ2.
    for (int i = 0; i < CustomSettings::CaptionCount; ++i) {
        const QString name = i < 5 ? QStringLiteral("edtZF%1").arg(i + 1)
            : i < 8                ? QStringLiteral("edtSZ%1").arg(i - 4)
                                   : QStringLiteral("edtRQ%1").arg(i - 7);
        auto *edit = new QLineEdit(custom);
        edit->setObjectName(name);
        customForm->addRow(labels.at(i), edit);
        // A caption is a form's label: the client editor shows it before its box.
        limitText(edit, 50, context.prompter(), labels.at(i));
        // m_captions keeps the order of CustomSettings::captions, so the constructor and confirm
        // can map boxes to settings by index alone.
        m_captions.append(edit);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Neither button is an auto-default button, so pressing Enter while a button has focus does
    // not click it.
    ok->setAutoDefault(false);
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CustomSettingsWindow::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    new EnterAsTab(this);

    // load runs here, before the first show, so any notices it writes into m_notices are ready for
    // showEvent.
    CustomSettingsStore store(context);
    if (const auto settings = store.load(&m_notices)) {
        for (int i = 0; i < CustomSettings::CaptionCount; ++i)
            m_captions.at(i)->setText(settings->captions.value(i));
        m_quantity->setValue(settings->quantityDecimals);
        m_price->setValue(settings->priceDecimals);
        m_amount->setValue(settings->amountDecimals);
        m_autoCode->setChecked(settings->autoClientCode);
        m_printRows->setValue(settings->printRows);
        m_reminders->setChecked(settings->reminderAtStart);
    } else {
        ok->setEnabled(false); // nothing read, so nothing to write back over the stored values
    }
}

// The spin box starts as a child of the dialog; the form's addRow then moves it into the tab page.
QSpinBox *CustomSettingsWindow::addSpin(const QString &objectName, int minimum, int maximum)
{
    auto *spin = new QSpinBox(this);
    spin->setObjectName(objectName);
    spin->setRange(minimum, maximum);
    return spin;
}

void CustomSettingsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The notices are cleared after they are queued, so hiding and showing the dialog again does
    // not repeat them.
    if (m_notices.isEmpty())
        return;
    // A zero-delay timer lets the show finish first, so the warning appears over the visible
    // dialog. The lambda captures a copy of the notices because m_notices is cleared on the next
    // line.
    QTimer::singleShot(0, this, [this, notices = m_notices] {
        m_context.prompter().ShowMess(notices.join(u'\n'), MessageKind::Warning);
    });
    m_notices.clear();
}

void CustomSettingsWindow::confirm()
{
    // Starts from the defaults, but every field is overwritten from the editors below, so no
    // default survives into the save.
    CustomSettings settings;
    for (int i = 0; i < CustomSettings::CaptionCount; ++i)
        settings.captions[i] = m_captions.at(i)->text();
    settings.quantityDecimals = m_quantity->value();
    settings.priceDecimals = m_price->value();
    settings.amountDecimals = m_amount->value();
    settings.autoClientCode = m_autoCode->isChecked();
    settings.printRows = m_printRows->value();
    settings.reminderAtStart = m_reminders->isChecked();
    const SaveOutcome outcome = CustomSettingsStore(m_context).save(settings);
    if (!outcome.ok && outcome.kind != MessageKind::Warning) {
        // Nothing was written: the user's input stays for another try.
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
        return;
    }
    // A warning outcome still counts as saved. The warning is shown first, then the success
    // message, and the dialog closes as accepted.
    if (!outcome.ok)
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
    m_context.prompter().ShowMess(tr("当前软件设置更改成功！"), MessageKind::Information);
    accept();
}
