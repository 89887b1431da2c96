// The controls of the sales document window.
#include "SalesDocumentWindow.h"
#include "SalesFileBox.h"
#include "SalesHeaderControls.h"
#include "SalesLinesGrid.h"
#include "core/AppContext.h"
#include "db/Schema.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using SalesHeaderControls::dateEdit;
using SalesHeaderControls::lineEdit;

// Builds the tool bar, the header, the lines grid and the bottom, and stacks them vertically. The
// order matters: buildToolBar creates m_edit before the rowActivated handler can read it. The
// header and bottom create every widget that setEditMode toggles, so that call comes last.
SalesDocumentWindow::SalesDocumentWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_document(context.database(), context.session(), SalesDocument::Form::DocumentWindow)
    , m_browseDate(context.clock().today())
{
    setObjectName(QStringLiteral("FrmOutXiaoshouDeptGl"));
    setWindowTitle(tr("客户货品销售管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto *bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    buildToolBar(bar);
    QWidget *header = buildHeader();
    // These are the fields shown in the lines grid, in this order. The entry dialog passes the
    // same fields but puts F_rate last.
    m_lines = new SalesLinesGrid(context, m_document,
                                 {QStringLiteral("F_GDcode"), QStringLiteral("F_GDname"), QStringLiteral("F_type"),
                                  QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_amount"),
                                  QStringLiteral("F_price"), QStringLiteral("F_rate"), QStringLiteral("F_totalPrice"),
                                  QStringLiteral("F_memo1")},
                                 GoodsPickMode::SalesDocument, this);
    DataGrid *grid = m_lines->grid();
    // Activating a row starts editing only when the edit button is enabled, which means only in
    // browse mode.
    connect(grid, &DataGrid::rowActivated, this, [this] {
        if (m_edit->isEnabled())
            editDocument();
    });
    // 增行 and 删行 belong to the grid's pop-up menu while a document is edited.
    m_addLine = new QAction(tr("增行"), this);
    m_addLine->setObjectName(QStringLiteral("actAdd"));
    m_addLine->setShortcut(Qt::Key_F9);
    m_deleteLine = new QAction(tr("删行"), this);
    m_deleteLine->setObjectName(QStringLiteral("actDel"));
    m_deleteLine->setShortcut(Qt::Key_F10);
    // WindowShortcut lets F9 and F10 fire wherever focus is inside the window. setEditMode
    // disables both actions outside edit mode, and their slots check m_editMode again.
    for (QAction *action : {m_addLine, m_deleteLine})
        action->setShortcutContext(Qt::WindowShortcut);
    addAction(m_addLine);
    addAction(m_deleteLine);
    connect(m_addLine, &QAction::triggered, this, &SalesDocumentWindow::addLine);
    connect(m_deleteLine, &QAction::triggered, this, &SalesDocumentWindow::deleteLine);
    grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);

    QWidget *bottom = buildBottom();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(header);
    layout->addWidget(grid, 1);
    layout->addWidget(bottom);
    resize(980, 640);
    // The window starts in browse mode; showEvent sets it again after the first load.
    setEditMode(false);
}

QToolButton *SalesDocumentWindow::toolButton(QWidget *bar, const QString &name, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // With NoFocus, clicking a tool button leaves focus in the field being typed in.
    button->setFocusPolicy(Qt::NoFocus);
    // The bar must already have a layout, which buildToolBar creates before its first call here.
    bar->layout()->addWidget(button);
    return button;
}

void SalesDocumentWindow::buildToolBar(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    QStyle *s = style();
    m_new = toolButton(bar, QStringLiteral("tbNew"), tr("新增"));
    m_new->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    m_edit = toolButton(bar, QStringLiteral("tbEdit"), tr("修改"));
    m_edit->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_delete = toolButton(bar, QStringLiteral("tbDel"), tr("删除"));
    m_delete->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    m_first = toolButton(bar, QStringLiteral("tbFirst"), tr("首项"));
    m_first->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    m_prior = toolButton(bar, QStringLiteral("tbPrior"), tr("前项"));
    m_prior->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    m_next = toolButton(bar, QStringLiteral("tbNext"), tr("后项"));
    m_next->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    m_last = toolButton(bar, QStringLiteral("tbLast"), tr("末项"));
    m_last->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    m_save = toolButton(bar, QStringLiteral("tbSave"), tr("保存"));
    m_save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    m_cancel = toolButton(bar, QStringLiteral("tbCancel"), tr("取消"));
    m_cancel->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    m_print = toolButton(bar, QStringLiteral("tbPrint"), tr("打印"));
    m_print->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    m_set = toolButton(bar, QStringLiteral("tbSet"), tr("设置"));
    m_set->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    m_exit = toolButton(bar, QStringLiteral("tbExit"), tr("退出"));
    m_exit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    // The stretch after the last button keeps the buttons packed to the left.
    layout->addStretch(1);

    using Form = SalesDocumentPrint::Form;
    auto *printMenu = new QMenu(m_print);
    auto *setMenu = new QMenu(m_set);
    const QList<std::pair<QString, Form>> forms {{tr("销售出库单"), Form::Standard},
                                                 {tr("销售出库单(A4)"), Form::A4},
                                                 {tr("销售出库单(不含单价和金额)"), Form::WithoutPrices}};
    for (const auto &[title, form] : forms) {
        const Form chosen = form;
        // Each menu entry calls print or design with one of the three forms; the captured copy
        // chosen fixes the form for each lambda.
        printMenu->addAction(tr("打印") + title, this, [this, chosen] { print(chosen); });
        setMenu->addAction(tr("设置") + title, this, [this, chosen] { design(chosen); });
    }
    // With MenuButtonPopup, the main part of the button runs the Standard form (see the clicked
    // connections below), and the arrow opens the menu.
    for (QToolButton *button : {m_print, m_set})
        button->setPopupMode(QToolButton::MenuButtonPopup);
    m_print->setMenu(printMenu);
    m_set->setMenu(setMenu);

    connect(m_new, &QToolButton::clicked, this, &SalesDocumentWindow::newDocument);
    connect(m_edit, &QToolButton::clicked, this, &SalesDocumentWindow::editDocument);
    connect(m_delete, &QToolButton::clicked, this, &SalesDocumentWindow::deleteDocument);
    connect(m_first, &QToolButton::clicked, this, [this] { move(0); });
    connect(m_prior, &QToolButton::clicked, this, [this] { move(1); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(2); });
    connect(m_last, &QToolButton::clicked, this, [this] { move(3); });
    connect(m_save, &QToolButton::clicked, this, &SalesDocumentWindow::saveDocument);
    connect(m_cancel, &QToolButton::clicked, this, &SalesDocumentWindow::cancelEditing);
    connect(m_print, &QToolButton::clicked, this, [this] { print(Form::Standard); });
    connect(m_set, &QToolButton::clicked, this, [this] { design(Form::Standard); });
    // Exit goes through reject, so the discard question asked there also applies to this button.
    connect(m_exit, &QToolButton::clicked, this, &QDialog::reject);
}

QWidget *SalesDocumentWindow::buildHeader()
{
    auto *header = new QWidget(this);
    auto *title = new QLabel(tr("销售出库单"), header);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    auto *state = new QLabel(tr("未审核"), header);
    QFont stateFont = state->font();
    stateFont.setPointSize(stateFont.pointSize() + 4);
    state->setFont(stateFont);
    state->setStyleSheet(QStringLiteral("color: red;"));
    m_dayPicker = dateEdit(header, QStringLiteral("dtpXzDate"));
    // The window's keys (Ctrl+E 修改, Delete 删除 ...) work while the day is being picked too.
    m_dayPicker->installEventFilter(this);
    // Typing a date goes to the date edit's inner line edit, so that widget needs the filter too.
    // If no inner line edit is found, only the picker itself is filtered.
    if (QLineEdit *text = m_dayPicker->findChild<QLineEdit *>())
        text->installEventFilter(this);
    connect(m_dayPicker, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        // The change is ignored before the first show, while editing, and when the date has not
        // changed, such as when showEvent sets it.
        if (!m_shown || m_editMode || day == m_browseDate)
            return;
        m_browseDate = day;
        // Clearing the locate code makes the newly picked day open on its last document.
        m_locate.clear();
        loadDay();
    });
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("日  期："), header));
    top->addWidget(m_dayPicker);
    top->addStretch(1);
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(state);

    m_fields = new QWidget(header);
    auto *grid = new QGridLayout(m_fields);
    grid->setContentsMargins(0, 0, 0, 0);
    m_code = lineEdit(m_fields, QStringLiteral("edtCode"), QStringLiteral("F_code"), true);
    m_shipper = new QComboBox(m_fields);
    m_shipper->setObjectName(QStringLiteral("cbbFHemp"));
    m_shipper->setEditable(true);
    // With NoInsert, typed names are not added to the list; saveDocument checks an unlisted name
    // through unlistedNameMessage.
    m_shipper->setInsertPolicy(QComboBox::NoInsert);
    m_shipDate = dateEdit(m_fields, QStringLiteral("dtpFHdate"));
    m_clientCode = new QLineEdit(m_fields);
    m_clientCode->setObjectName(QStringLiteral("cbeCLTcode"));
    m_clientButton = new QToolButton(m_fields);
    m_clientButton->setText(QStringLiteral("..."));
    m_clientButton->setFocusPolicy(Qt::NoFocus);
    connect(m_clientButton, &QToolButton::clicked, this, &SalesDocumentWindow::pickClient);
    auto *clientBox = new QWidget(m_fields);
    auto *clientLayout = new QHBoxLayout(clientBox);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(2);
    clientLayout->addWidget(m_clientCode, 1);
    clientLayout->addWidget(m_clientButton);
    m_clientName = lineEdit(m_fields, QStringLiteral("edtCLTname"), QStringLiteral("F_code"), true);
    m_clientName->setMaxLength(255);
    m_oldCode = lineEdit(m_fields, QStringLiteral("edtOLDcode"), QStringLiteral("F_oldcode"));
    m_receiver = lineEdit(m_fields, QStringLiteral("edtSHemp"), QStringLiteral("F_SHemp"));
    m_receiveDate = new CheckedDateEdit(m_fields);
    m_receiveDate->setObjectName(QStringLiteral("dtpSHdate"));
    // The receive date control is given today from the context clock rather than from the system.
    m_receiveDate->setToday(m_context.clock().today());
    m_phone = lineEdit(m_fields, QStringLiteral("edtSHphone"), QStringLiteral("F_SHphone"));
    m_address = lineEdit(m_fields, QStringLiteral("edtSHaddress"), QStringLiteral("F_SHaddress"));

    // The nine labelled controls fill a three-column grid. Entry i goes to row i / 3, with its
    // label in column (i % 3) * 2 and its control in the next column. Example: i = 4 (client name)
    // gives row 1, label column 2, control column 3.
    const QList<std::pair<QString, QWidget *>> pairs {
        {tr("销售单号："), m_code},     {tr("发 货 人："), m_shipper},     {tr("发货时间："), m_shipDate},
        {tr("档案编号："), clientBox},  {tr("客户名称："), m_clientName},  {tr("原始单号："), m_oldCode},
        {tr("收 货 人："), m_receiver}, {tr("收货时间："), m_receiveDate}, {tr("收货电话："), m_phone}};
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        auto *label = new QLabel(pairs.at(i).first, m_fields);
        label->setBuddy(pairs.at(i).second);
        grid->addWidget(label, int(i / 3), int(i % 3) * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(pairs.at(i).second, int(i / 3), int(i % 3) * 2 + 1);
    }
    auto *addressLabel = new QLabel(tr("收货地址："), m_fields);
    addressLabel->setBuddy(m_address);
    grid->addWidget(addressLabel, 3, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The address takes row 3 by itself and spans columns 1 through 5.
    grid->addWidget(m_address, 3, 1, 1, 5);
    // Only the control columns stretch, so the labels keep their natural width.
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);

    // Always enabled, outside the fields.
    auto *addButton = new QPushButton(tr("增行"), header);
    addButton->setObjectName(QStringLiteral("Button1"));
    auto *deleteButton = new QPushButton(tr("删行"), header);
    deleteButton->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *button : {addButton, deleteButton}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // This 增行 button picks goods through pickGoods, while F9 adds an empty line. Both slots do
    // nothing outside edit mode.
    connect(addButton, &QPushButton::clicked, this, &SalesDocumentWindow::pickGoods);
    connect(deleteButton, &QPushButton::clicked, this, &SalesDocumentWindow::deleteLine);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_fields, 1);
    middle->addLayout(buttons);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(middle);
    return header;
}

QWidget *SalesDocumentWindow::buildBottom()
{
    m_bottom = new QWidget(this);
    m_memo = new QPlainTextEdit(m_bottom);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setMaximumHeight(54);
    m_file = new SalesFileBox(m_context, tr("定位文件位置"), m_bottom);
    m_operName = lineEdit(m_bottom, QStringLiteral("edtOperName"), QStringLiteral("F_operName"), true);
    auto *grid = new QGridLayout(m_bottom);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("备注信息："), m_bottom), 0, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_memo, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("文件路径："), m_bottom), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(new QLabel(tr("录入人员："), m_bottom), 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_operName, 1, 3);
    // The file path column stretches three times as much as the operator column.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    return m_bottom;
}
