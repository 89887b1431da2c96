/*
 * Builds the list dialog that record lists share: a row of tool buttons closed by a stretch, the
 * filter panel, the DataGrid with a GridCursor over it, and a status bar whose labels are made on
 * demand. Shortcut keys go through clickIfEnabled, so a key does only what its button could do at
 * that moment. PgUp, PgDn, Home and End are replayed as key presses on the grid's view. The move
 * buttons ask ListGrid both for their moves and for their enabled state, and runList refreshes
 * that state after each read.
 */
#include "ListWindow.h"

#include "DataGrid.h"
#include "GridCursor.h"
#include "ListGrid.h"
#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

ListWindow::ListWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_tools = new QWidget(this);
    m_tools->setObjectName(QStringLiteral("pnlTools"));
    m_toolsLayout = new QHBoxLayout(m_tools);
    m_toolsLayout->setContentsMargins(2, 2, 2, 2);
    m_toolsLayout->setSpacing(2);
    // The stretch stays last. addButton and addSeparator insert at count() - 1, just before it, so
    // items pack to the left in the order they are added.
    m_toolsLayout->addStretch(1);
    m_filter = new QWidget(this);
    m_filter->setObjectName(QStringLiteral("pnlFilter"));
    m_filter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_cursor = std::make_unique<GridCursor>(*m_grid);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools);
    layout->addWidget(m_filter);
    // Stretch factor 1 means only the grid grows when the window is resized.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    // Shortcuts give way to a text box that wants the key (Ctrl+A selects, Delete deletes there).
    const QList<std::pair<QKeySequence, Role>> roleKeys {{QKeySequence(QStringLiteral("Ctrl+A")), Role::New},
                                                         {QKeySequence(QStringLiteral("Ctrl+E")), Role::Change},
                                                         {QKeySequence(Qt::Key_Delete), Role::Delete}};
    for (const auto &[key, role] : roleKeys) {
        auto *shortcut = new QShortcut(key, this);
        // The role's button is looked up when the key fires, so setRoleButton may be called after
        // construction. A role with no button gives null, which clickIfEnabled ignores.
        connect(shortcut, &QShortcut::activated, this, [this, role] { clickIfEnabled(m_roles.value(role)); });
    }
    // These keys belong to no button; each is forwarded to the grid's view as if pressed there.
    for (const int key : {int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_Home), int(Qt::Key_End)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, key] { moveInGrid(key, Qt::NoModifier); });
    }
}

ListWindow::~ListWindow() = default;

QLabel *ListWindow::statusPanel(int index)
{
    // Labels are made up to and including index. Asking for panel 2 first also makes panels 0 and
    // 1, named StatusPanel0 to StatusPanel2 in order.
    while (m_panels.size() <= index) {
        auto *label = new QLabel(m_status);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(m_panels.size()));
        m_status->addWidget(label);
        m_panels.append(label);
    }
    return m_panels.at(index);
}

void ListWindow::setStatusPanels(const QList<int> &widths)
{
    // Panels past widths.size() keep the width they had.
    for (qsizetype i = 0; i < widths.size(); ++i)
        statusPanel(int(i))->setMinimumWidth(widths.at(i));
}

QToolButton *ListWindow::addButton(const QString &objectName, const QString &text, const QKeySequence &key)
{
    auto *button = new QToolButton(m_tools);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    m_toolsLayout->insertWidget(m_toolsLayout->count() - 1, button);
    // With an empty key, no shortcut is made.
    if (!key.isEmpty())
        bindKey(key, button);
    return button;
}

void ListWindow::addSeparator()
{
    auto *line = new QFrame(m_tools);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_toolsLayout->insertWidget(m_toolsLayout->count() - 1, line);
}

void ListWindow::addMoveButtons(bool followCurrent)
{
    const QList<std::tuple<const char *, QString, ListGrid::Move>> moves {
        {"tbFirst", tr("首项"), ListGrid::Move::First},
        {"tbPrior", tr("前项"), ListGrid::Move::Prior},
        {"tbNext", tr("后项"), ListGrid::Move::Next},
        {"tbLast", tr("末项"), ListGrid::Move::Last}};
    for (const auto &[name, text, where] : moves) {
        QToolButton *move = addButton(QString::fromLatin1(name), text);
        connect(move, &QToolButton::clicked, this, [this, where] {
            ListGrid::move(*m_cursor, where);
            updateMoveButtons();
        });
        // Without followCurrent the buttons stay out of m_moves, so updateMoveButtons never
        // changes their enabled state.
        if (followCurrent)
            m_moves.append(move);
    }
    if (followCurrent)
        connect(m_grid, &DataGrid::currentRecordChanged, this, &ListWindow::updateMoveButtons);
    updateMoveButtons();
}

void ListWindow::updateMoveButtons()
{
    const QList<ListGrid::Move> order {ListGrid::Move::First, ListGrid::Move::Prior, ListGrid::Move::Next,
                                       ListGrid::Move::Last};
    // addMoveButtons appends the buttons in First, Prior, Next, Last order, which pairs each
    // button with order.at(i).
    for (qsizetype i = 0; i < m_moves.size(); ++i)
        m_moves.at(i)->setEnabled(ListGrid::canMove(*m_cursor, order.at(i)));
}

bool ListWindow::runList(const SqlCondition &list, const std::optional<SqlCondition> &counted)
{
    const bool ok = ListGrid::run(*m_grid, m_context.prompter(), list, DataGrid::Totals::Background, counted);
    // This runs whether or not the read succeeded, so the buttons match whatever rows the grid now
    // holds.
    updateMoveButtons();
    return ok;
}

QToolButton *ListWindow::button(const QString &objectName) const
{
    // findChild searches every descendant of m_tools by object name and returns null when nothing
    // matches.
    return m_tools->findChild<QToolButton *>(objectName);
}

void ListWindow::bindKey(const QKeySequence &key, QAbstractButton *button)
{
    auto *shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this, button] { clickIfEnabled(button); });
}

void ListWindow::clickIfEnabled(QAbstractButton *button)
{
    // Hidden buttons are skipped too, so hiding a button also turns off its key.
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

void ListWindow::moveInGrid(int key, Qt::KeyboardModifiers modifiers)
{
    QTableView *view = m_grid->view();
    // Home and End mean the first and last record, not the first and last column.
    if (key == Qt::Key_Home || key == Qt::Key_End)
        modifiers |= Qt::ControlModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers the press to the view at once, while the stack-held event is still alive.
    QApplication::sendEvent(view, &press);
}

void ListWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc is handled here; Esc with modifiers and every other key go on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Without the close question, Esc rejects at once. With it, only a Yes answer rejects.
        if (!m_askBeforeClose
            || m_context.prompter().ShowMess(QStringLiteral("真的要退 \"") + windowTitle()
                                                 + QStringLiteral("\" 操作界面吗？"),
                                             MessageKind::Question)
                == Prompter::Yes)
            reject();
        // Returning keeps QDialog's own Esc handling, which would reject whatever the answer was,
        // from running.
        return;
    }
    QDialog::keyPressEvent(event);
}
