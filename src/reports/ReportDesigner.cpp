/*
 * A modal dialog for editing a report template: a field list on the left, the page canvas in the
 * middle, the properties panel on the right and a toolbar above. m_model holds the template and
 * its undo stack; the canvas and the properties panel are both built on it. Toolbar actions turn
 * the canvas's selection into model calls and then select the result again. Closing with unsaved
 * changes asks whether to save. DesignTemplate opens the dialog on a template file, builds the
 * field list from the datasets it is given, and reports whether a save succeeded.
 */
#include "ReportDesigner.h"

#include "ReportOutput.h"

#include "DesignerCanvas.h"
#include "DesignerProperties.h"
#include "TemplateJson.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "db/Database.h"
#include "db/SqlExec.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The field list; a field dragged onto the page becomes a text object showing it.
class FieldTree final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // Only field rows, which have a parent, can be dragged; returning null for an alias row
        // cancels the drag.
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto *mime = new QMimeData;
        // The payload is the alias and the field name on two lines, for example "frxDM\nF_name".
        // It uses the template's name for the field, kept in UserRole, not its caption.
        const QString text = items.first()->parent()->text(0) + u'\n' + items.first()->data(0, Qt::UserRole).toString();
        mime->setData(QLatin1String(DesignerCanvas::FieldMimeType), text.toUtf8());
        return mime;
    }
};

// The captions the program's grids give their fields (客户名称 for F_name), to show a field by
// what users call it; the first grid to name a field names it.
QHash<QString, QString> fieldCaptions(Database &database)
{
    QHash<QString, QString> captions;
    // If the query fails, the map stays empty and every field shows under its own name.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT F_fieldname, F_Caption FROM cfg_Grid WHERE F_Caption <> '' "
                                  "ORDER BY F_name, F_Order"),
                   {}))
        return captions;
    while (query.next()) {
        // Keys are trimmed and lower-cased, to match fillFieldList's lookup by field.toLower().
        // Together with the ordering and the contains() check, the first grid by F_name keeps its
        // caption.
        const QString field = query.value(0).toString().trimmed().toLower();
        const QString caption = query.value(1).toString().trimmed();
        if (!field.isEmpty() && !caption.isEmpty() && !captions.contains(field))
            captions.insert(field, caption);
    }
    return captions;
}

} // namespace

ReportDesigner::ReportDesigner(AppContext &context, ReportTemplate report, QMap<QString, QStringList> fields,
                               QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_model(std::move(report))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // As tall as it was designed, but never taller than the screen it opens on (a 1366×768
    // laptop loses the bottom of a 760-pixel window under its panel and title bar).
    const QScreen *shown = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // 48 pixels are left for the panel and the title bar; with no screen, the designed 760 is
    // used. For example, an available height of 728 gives a window 680 pixels tall.
    const int room = shown ? shown->availableGeometry().height() - 48 : 760;
    resize(1100, std::min(760, room));

    m_canvas = new DesignerCanvas(m_model, this);
    // The properties panel is handed only the aliases, not their fields.
    m_properties = new DesignerProperties(m_model, fields.keys(), this);
    m_fields = new FieldTree(this);
    m_fields->setObjectName(QStringLiteral("treFields"));
    m_fields->setHeaderLabel(tr("数据字段"));
    m_fields->setDragEnabled(true);
    m_fields->setToolTip(tr("双击字段或把它拖到页面上，插入显示该字段的文本"));
    fillFieldList(fields);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tlbDesigner"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buildToolBar(toolBar);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_fields);
    splitter->addWidget(m_canvas);
    splitter->addWidget(m_properties);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(2, 0);
    // The page takes the room; the field list and the properties only what they need.
    m_properties->setMaximumWidth(300);
    splitter->setSizes({150, 800, 220});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    // pageSetup() calls through this member rather than ReportOutput directly.
    m_choosePageSetup = &ReportOutput::choosePageSetup;

    connect(m_canvas, &DesignerCanvas::selectionChanged, this, &ReportDesigner::selectionChanged);
    // The title follows the undo stack's clean state, which adds or drops the trailing " *".
    connect(m_model.undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateTitle);
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Double-clicking an alias row does nothing. A field row inserts using the name kept in
        // UserRole, not the caption it shows.
        if (item->parent())
            insertField(item->parent()->text(0), item->data(0, Qt::UserRole).toString());
    });
    updateTitle();
    updateActions();
}

void ReportDesigner::buildToolBar(QToolBar *toolBar)
{
    // Each action gets an object name, so it can be found by name.
    const auto add = [&](const QString &text, const char *name, auto slot) {
        QAction *action = toolBar->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction *saveAction = add(tr("保存"), "actSave", [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    // Undo and redo keep their short captions, so the buttons after them never move; what they
    // would undo shows in the tooltip.
    QUndoStack *stack = m_model.undoStack();
    // The stack pointer is captured instead of `this`, because undo and redo only need the stack.
    QAction *undo = add(tr("撤销"), "actUndo", [stack] { stack->undo(); });
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(stack->canUndo());
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::undoTextChanged, undo,
            [undo](const QString &text) { undo->setToolTip(tr("撤销 %1").arg(text)); });
    QAction *redo = add(tr("重做"), "actRedo", [stack] { stack->redo(); });
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(stack->canRedo());
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(stack, &QUndoStack::redoTextChanged, redo,
            [redo](const QString &text) { redo->setToolTip(tr("重做 %1").arg(text)); });
    add(tr("页面设置"), "actPageSetup", [this] { pageSetup(); });
    toolBar->addSeparator();

    const QString placeTip = tr("先选中一栏则加在该栏中；否则在页面上单击要放的位置（Esc 取消）");
    add(tr("文本"), "actAddText", [this] { addOrPlace(ObjectKind::Text); })->setToolTip(placeTip);
    add(tr("直线"), "actAddLine", [this] { addOrPlace(ObjectKind::Line); })->setToolTip(placeTip);
    add(tr("矩形"), "actAddRect", [this] { addOrPlace(ObjectKind::Rectangle); })->setToolTip(placeTip);
    add(tr("图片"), "actAddImage", [this] { addOrPlace(ObjectKind::Image); })->setToolTip(placeTip);
    add(tr("复选框"), "actAddCheckBox", [this] { addOrPlace(ObjectKind::CheckBox); })->setToolTip(placeTip);

    // Several objects (Ctrl+click or a rubber band): lined up with the first selected.
    auto *alignMenu = new QMenu(this);
    alignMenu->setObjectName(QStringLiteral("mnuAlign"));
    const std::pair<DesignerModel::Align, std::pair<QString, const char *>> aligns[]
        = {{DesignerModel::Align::Left, {tr("左对齐"), "actAlignLeft"}},
           {DesignerModel::Align::Right, {tr("右对齐"), "actAlignRight"}},
           {DesignerModel::Align::Top, {tr("顶端对齐"), "actAlignTop"}},
           {DesignerModel::Align::SameWidth, {tr("同宽"), "actSameWidth"}}};
    for (const auto &[how, caption] : aligns) {
        // The selection is taken before the change and selected again afterwards, so the aligned
        // objects stay selected.
        QAction *action = alignMenu->addAction(caption.first, this, [this, how] {
            const QList<ObjectRef> selected = m_canvas->selectedObjects();
            m_model.alignObjects(selected, how);
            m_canvas->selectObjects(selected);
        });
        action->setObjectName(QLatin1String(caption.second));
        m_alignActions.append(action);
    }
    auto *alignButton = new QToolButton(toolBar);
    alignButton->setObjectName(QStringLiteral("btnAlign"));
    alignButton->setText(tr("对齐"));
    alignButton->setToolTip(tr("按第一个选中的对象对齐（Ctrl+单击或拖框选中多个对象）"));
    alignButton->setMenu(alignMenu);
    alignButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(alignButton);
    m_copy = add(tr("复制"), "actCopy", [this] {
        m_canvas->copySelection();
        updateActions();
    });
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WidgetShortcut); // the canvas handles Ctrl+C itself
    m_paste = add(tr("粘贴"), "actPaste", [this] { m_canvas->paste(); });
    // Paste, like copy, fires its shortcut only when the action's own widget has focus.
    m_paste->setShortcutContext(Qt::WidgetShortcut);

    auto *bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("mnuAddBand"));
    const std::pair<BandType, QString> types[] = {
        {BandType::ReportHeader, tr("报表头")}, {BandType::PageHeader, tr("页头")},
        {BandType::Header, tr("数据头")},       {BandType::GroupHeader, tr("分组头")},
        {BandType::MasterData, tr("主数据")},   {BandType::DetailData, tr("明细数据")},
        {BandType::GroupFooter, tr("分组尾")},  {BandType::Footer, tr("数据尾")},
        {BandType::PageFooter, tr("页脚")},     {BandType::ReportFooter, tr("报表尾")},
    };
    for (const auto &[type, caption] : types) {
        bandMenu->addAction(caption, this, [this, type] {
            QString dataset;
            // New data bands are bound to the first alias in the field list. With no aliases, the
            // dataset stays empty.
            if (type == BandType::MasterData || type == BandType::DetailData)
                dataset = m_fields->topLevelItemCount() > 0 ? m_fields->topLevelItem(0)->text(0) : QString();
            m_canvas->selectBand(m_model.addBand(type, dataset));
        });
    }
    auto *bandButton = new QToolButton(toolBar);
    bandButton->setObjectName(QStringLiteral("btnAddBand"));
    bandButton->setText(tr("添加区域"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(bandButton);

    add(tr("删除"), "actDelete", [this] {
        // Several objects are removed in one call. Before any removal, the selection moves to the
        // band of the first object, so it is not left on objects that no longer exist.
        if (m_canvas->selectedObjects().size() > 1) {
            const QList<ObjectRef> refs = m_canvas->selectedObjects();
            m_canvas->selectBand(refs.constFirst().band);
            m_model.removeObjects(refs);
        } else if (m_canvas->selectedObject().isValid()) {
            const ObjectRef ref = m_canvas->selectedObject();
            m_canvas->selectBand(ref.band);
            m_model.removeObject(ref);
        } else if (m_canvas->selectedBand() >= 0) {
            const int band = m_canvas->selectedBand();
            // The band is deselected before it is removed, so the canvas does not keep its index.
            m_canvas->selectBand(-1);
            m_model.removeBand(band);
        }
    });
    toolBar->addSeparator();

    toolBar->addWidget(new QLabel(tr(" 网格："), toolBar));
    auto *grid = new QComboBox(toolBar);
    grid->setObjectName(QStringLiteral("cbbGrid"));
    // Each item carries its step in millimetres as data, and that value goes to the model.
    for (double step : {1.0, 2.5, 5.0})
        grid->addItem(QStringLiteral("%1 mm").arg(step), step);
    connect(grid, &QComboBox::currentIndexChanged, this,
            [this, grid] { m_model.setGrid(grid->currentData().toDouble()); });
    toolBar->addWidget(grid);
    toolBar->addWidget(new QLabel(tr(" 显示比例："), toolBar));
    auto *zoom = new QComboBox(toolBar);
    zoom->setObjectName(QStringLiteral("cbbZoom"));
    // A factor of 0 means "fit the page width"; any other item is its percentage divided by 100,
    // so "150%" gives 1.5.
    zoom->addItem(tr("适合页宽"), 0.0);
    for (int percent : {50, 75, 100, 150, 200})
        zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // This is set before the signal is connected, so no handler runs for it; the canvas is fitted
    // explicitly below to match.
    zoom->setCurrentIndex(0);
    connect(zoom, &QComboBox::currentIndexChanged, this, [this, zoom] {
        const double factor = zoom->currentData().toDouble();
        if (factor > 0)
            m_canvas->setZoom(factor);
        else
            m_canvas->fitPageWidth();
    });
    m_canvas->fitPageWidth();
    toolBar->addWidget(zoom);
    toolBar->addSeparator();
    // Close goes through reject(), so unsaved changes still raise the save question.
    add(tr("关闭"), "actClose", [this] { reject(); });
}

void ReportDesigner::fillFieldList(const QMap<QString, QStringList> &fields)
{
    // Each field by its caption; the name the template uses is kept for inserting and shown on hover.
    const QHash<QString, QString> captions = fieldCaptions(m_context.database());
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        auto *alias = new QTreeWidgetItem(m_fields, {it.key()});
        // Alias rows are enabled but not selectable, and FieldTree refuses to drag them.
        alias->setFlags(Qt::ItemIsEnabled);
        for (const QString &field : it.value()) {
            // Captions are looked up in lower case. A field without one shows its own name; the
            // name is always kept in UserRole and the tooltip.
            const QString caption = captions.value(field.toLower());
            auto *item = new QTreeWidgetItem(alias, {caption.isEmpty() ? field : caption});
            item->setData(0, Qt::UserRole, field);
            item->setToolTip(0, field);
        }
        alias->setExpanded(true);
    }
}

void ReportDesigner::selectionChanged()
{
    updateActions();
    // An object wins over a band; with neither selected, the panel is cleared.
    if (m_canvas->selectedObject().isValid())
        m_properties->showObject(m_canvas->selectedObject());
    else if (m_canvas->selectedBand() >= 0)
        m_properties->showBand(m_canvas->selectedBand());
    else
        m_properties->showNothing();
}

void ReportDesigner::updateTitle()
{
    QString title = tr("报表设计");
    if (!m_model.fileName().isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(m_model.fileName()).fileName();
    if (m_model.isModified())
        title += QStringLiteral(" *");
    setWindowTitle(title);
}

int ReportDesigner::targetBand()
{
    // A selected band wins even when it is not a data band.
    if (m_canvas->selectedBand() >= 0)
        return m_canvas->selectedBand();
    // Nothing selected: the first data band, where a list's fields go; else the first band.
    const QList<Band> &bands = m_model.report().bands;
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).type == BandType::MasterData || bands.at(i).type == BandType::DetailData)
            return i;
    if (!bands.isEmpty())
        return 0;
    // A template with no bands gets a report header added here. When called from addObject, this
    // happens inside its undo macro.
    return m_model.addBand(BandType::ReportHeader);
}

void ReportDesigner::addOrPlace(ObjectKind kind)
{
    // A text put in a data band prints on every row: one is placed where the user clicks, never
    // into a data band merely because it was the band last selected.
    const int selected = m_canvas->selectedBand();
    const QList<Band> &bands = m_model.report().bands;
    // The index is checked against the band list before bands.at() is used.
    const bool dataBand = selected >= 0 && selected < bands.size()
        && (bands.at(selected).type == BandType::MasterData || bands.at(selected).type == BandType::DetailData);
    // The object is added at once when a band is selected, unless it is a text going into a data
    // band, or when the template has no bands. Otherwise the canvas waits for a click. With a data
    // band selected, a line goes straight in, but a text waits for a click.
    if ((selected >= 0 && !(kind == ObjectKind::Text && dataBand)) || bands.isEmpty()) {
        addObject(kind);
        return;
    }
    m_canvas->armPlacement([this, kind](int band, QPointF at) { addObject(kind, band, at); });
}

void ReportDesigner::updateActions()
{
    const qsizetype selected = m_canvas->selectedObjects().size();
    for (QAction *action : std::as_const(m_alignActions))
        action->setEnabled(selected > 1);
    m_copy->setEnabled(selected > 0);
    m_paste->setEnabled(m_canvas->canPaste());
}

ObjectRef ReportDesigner::addObject(ObjectKind kind, int band, QPointF at)
{
    const std::optional<ReportObject> made = newObject(kind);
    // A refused or cancelled object returns an invalid reference before any undo macro is opened.
    if (!made)
        return {};
    // The macro makes a band created by targetBand() and the placed object one undo step.
    m_model.undoStack()->beginMacro(tr("添加对象"));
    // An out-of-range band, including the default -1, falls back to targetBand().
    if (band < 0 || band >= m_model.report().bands.size())
        band = targetBand();
    const ObjectRef ref = m_model.placeObject(band, *made, at);
    m_model.undoStack()->endMacro();
    m_canvas->selectObject(ref);
    return ref;
}

std::optional<ReportObject> ReportDesigner::newObject(ObjectKind kind)
{
    ReportObject object;
    object.kind = kind;
    switch (kind) {
    case ObjectKind::Text:
        object.text = tr("文本");
        // Sizes are in millimetres, the same units as the grid steps.
        object.width = 30;
        object.height = 6;
        break;
    case ObjectKind::Line:
        object.width = 50;
        object.height = 0;
        break;
    case ObjectKind::Rectangle:
        object.width = 40;
        object.height = 10;
        object.frame.sides = Frame::All;
        break;
    case ObjectKind::Image: {
        const QString file = m_context.prompter().chooseOpenFile(tr("选择图片"), QString(),
                                                                 tr("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (file.isEmpty())
            return std::nullopt;
        // A picture the template could not load again is refused here already.
        const QSize size = QImageReader(file).size();
        // The product is computed in 64 bits, so a very large width times height cannot overflow
        // int. An unreadable file reports an invalid size of -1×-1; its product of 1 passes this
        // check, and the failed load below catches it.
        if (qint64(size.width()) * size.height() > TemplateJson::MaxPicturePixels) {
            m_context.prompter().ShowMess(tr("图片 %1 太大（%2×%3 像素，最多 %4 万像素）。")
                                              .arg(QFileInfo(file).fileName())
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(TemplateJson::MaxPicturePixels / 10000),
                                          MessageKind::Warning);
            return std::nullopt;
        }
        object.image = QImage(file);
        if (object.image.isNull()) {
            m_context.prompter().ShowMess(tr("无法读取图片 %1。").arg(QFileInfo(file).fileName()),
                                          MessageKind::Warning);
            return std::nullopt;
        }
        object.width = 30;
        // The width is fixed at 30 mm and the height keeps the picture's proportions, rounded to a
        // whole millimetre and never below 1. For example, a 400×200 image gives 15 mm. max(1,
        // width) keeps the division away from zero.
        object.height = std::max(1.0, std::round(30.0 * object.image.height() / std::max(1, object.image.width())));
        break;
    }
    case ObjectKind::CheckBox:
        // The checkbox starts unchecked through a constant expression until the user names a
        // field.
        object.text = QStringLiteral("false"); // an expression; the user names the field
        object.width = 5;
        object.height = 5;
        break;
    }
    return object;
}

ObjectRef ReportDesigner::insertField(const QString &alias, const QString &field)
{
    // The selected band may be -1; the model decides where the field goes then.
    const ObjectRef ref = m_model.insertField(alias, field, m_canvas->selectedBand());
    m_canvas->selectObject(ref);
    return ref;
}

bool ReportDesigner::save()
{
    QString error;
    // On failure the model stays modified, so the title keeps its asterisk.
    if (!m_model.save(&error)) {
        m_context.prompter().ShowMess(error, MessageKind::Error);
        return false;
    }
    // The title is refreshed after a successful save so it loses its asterisk.
    updateTitle();
    // DesignTemplate listens for this signal to learn that a save happened.
    emit saved();
    return true;
}

void ReportDesigner::pageSetup()
{
    PageSetup page = m_model.report().page;
    // A cancelled dialog leaves the page setup as it was.
    if (!m_choosePageSetup(page, this))
        return;
    // Margins that leave no printable width or height are refused, and the model keeps its old
    // page.
    if (page.printableWidth() <= 0 || page.printableHeight() <= 0) {
        m_context.prompter().ShowMess(tr("页边距太大，纸张上没有可打印的地方。"), MessageKind::Warning);
        return;
    }
    m_model.setPage(page);
}

void ReportDesigner::reject()
{
    if (m_model.isModified()) {
        // Answering Yes with a failing save keeps the dialog open; any other answer closes it and
        // drops the changes.
        if (m_context.prompter().ShowMess(tr("报表已修改，是否保存？"), MessageKind::Question) == Prompter::Yes
            && !save())
            return;
    }
    QDialog::reject();
}

bool DesignTemplate(AppContext &context, const QString &templateFile, const ReportRenderer::Datasets &datasets,
                    QWidget *parent)
{
    ReportTemplate report;
    QString error;
    // After a failed load the designer still opens, on whatever the load left in `report`.
    if (!TemplateJson::load(templateFile, report, &error))
        context.prompter().ShowMess(error + u'\n' + ReportDesigner::tr("将打开一个空白报表。"), MessageKind::Warning);
    report.fileName = templateFile; // a missing or unreadable template is created by 保存
    QMap<QString, QStringList> fields;
    for (auto it = datasets.begin(); it != datasets.end(); ++it)
        fields.insert(it.key(), it.value() ? it.value()->fieldNames() : QStringList());
    ReportDesigner designer(context, std::move(report), fields, parent);
    bool saved = false;
    // Once any save succeeds, this stays true, even if later edits are dropped on closing.
    QObject::connect(&designer, &ReportDesigner::saved, &designer, [&saved] { saved = true; });
    designer.exec();
    return saved;
}
