/*
 * Shows an employee photo in a modal dialog, scaled to one of fifteen fixed factors inside a black
 * scrolling area, with commands to load a picture file, export it, clear it, zoom and go full
 * screen. Every command is a QAction made by addCommand and kept in m_commands, so command() finds
 * it by object name; the same action objects sit in the menu, the toolbar and the scroll area's
 * context menu. m_photo holds the photo's bytes and file name, and m_image holds its picture. Each
 * change to either of them or to m_zoom ends in showPicture, which redraws the label, enables the
 * commands that apply and fills the three status panels. choosePicture runs the whole round trip
 * and hands back the photo only when 保存 accepted the dialog.
 */
#include "ImageViewer.h"

#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Zoom level n (1 to 15) uses Factors[n-1]. Level 9, ActualSize, is 1.0, so lower levels shrink
// the picture and higher ones enlarge it; level 11, for example, doubles each side.
constexpr std::array<double, 15> Factors {0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.7,
                                          1.0,  1.5,  2.0, 3.0,  5.0, 7.0, 10.0};
// A zoomed picture larger than this many pixels would take gigabytes; 放大 stops before it.
constexpr qint64 MaxShownPixels = 64LL * 1024 * 1024;

// Rounds each side to the nearest pixel and never goes below 1. For example, a 15 x 9 image at
// level 1 (0.05) gives 0.75 + 0.5 = 1.25, so 1, and 0.45 + 0.5 = 0.95, so 0, which is raised to 1:
// a 1 x 1 result.
QSize zoomedSize(const QImage &image, int level)
{
    const double factor = ImageViewer::zoomFactor(level);
    return QSize(std::max(1, int(image.width() * factor + 0.5)), std::max(1, int(image.height() * factor + 0.5)));
}

} // namespace

// The actions are built first because the menu, toolbar and context menu share them. The last
// step, showPicture, leaves the picture commands disabled and the panels empty until a photo is
// set.
ImageViewer::ImageViewer(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmImageDisp"));
    setWindowTitle(tr("图像显示"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // addCommand also adds each action that has a shortcut to the dialog itself. Ctrl+O, +, - and
    // F11 therefore still work in full screen, where the menu and toolbar are hidden.
    QAction *load = addCommand(QStringLiteral("acLoad"), tr("载入"), QKeySequence(QStringLiteral("Ctrl+O")));
    QAction *output = addCommand(QStringLiteral("acOutput"), tr("输出"));
    QAction *clear = addCommand(QStringLiteral("acClear"), tr("清空"));
    QAction *save = addCommand(QStringLiteral("acSave"), tr("保存"), QKeySequence(QStringLiteral("Ctrl+S")));
    QAction *cancel = addCommand(QStringLiteral("acCancel"), tr("取消"));
    QAction *zoomIn = addCommand(QStringLiteral("acZoomIn"), tr("放大"), QKeySequence(Qt::Key_Plus));
    QAction *zoomOut = addCommand(QStringLiteral("acZoomOut"), tr("缩小"), QKeySequence(Qt::Key_Minus));
    QAction *actual = addCommand(QStringLiteral("acActual"), tr("原始尺寸"));
    QAction *full = addCommand(QStringLiteral("acFullScreen"), tr("全屏"), QKeySequence(Qt::Key_F11));
    connect(load, &QAction::triggered, this, &ImageViewer::loadFromDialog);
    connect(output, &QAction::triggered, this, &ImageViewer::exportPicture);
    connect(clear, &QAction::triggered, this, &ImageViewer::clearPicture);
    // 保存 only accepts the dialog. The photo handed back is whatever m_photo holds at that moment,
    // including a cleared one.
    connect(save, &QAction::triggered, this, &QDialog::accept);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
    // Levels outside 1 to 15 are clamped in setZoomLevel. showPicture also disables these commands
    // at either end of the range.
    connect(zoomIn, &QAction::triggered, this, [this] { setZoomLevel(m_zoom + 1); });
    connect(zoomOut, &QAction::triggered, this, [this] { setZoomLevel(m_zoom - 1); });
    connect(actual, &QAction::triggered, this, [this] { setZoomLevel(ActualSize); });
    connect(full, &QAction::triggered, this, [this] { setFullScreenMode(true); });

    m_menu = new QMenuBar(this);
    QMenu *edit = m_menu->addMenu(tr("编辑"));
    edit->addActions({load, output, clear});
    edit->addSeparator();
    edit->addActions({save, cancel});
    QMenu *zoom = m_menu->addMenu(tr("缩放"));
    zoom->addActions({zoomIn, zoomOut, actual});
    zoom->addSeparator();
    zoom->addAction(full);
    // 退出 leaves without taking the picture, as 取消 does.
    QAction *quit = m_menu->addAction(tr("退出"));
    quit->setObjectName(QStringLiteral("acQuit"));
    connect(quit, &QAction::triggered, this, &QDialog::reject);

    m_tools = new QToolBar(this);
    m_tools->setObjectName(QStringLiteral("ToolBar1"));
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_tools->addActions({load, output, clear});
    m_tools->addSeparator();
    m_tools->addActions({zoomIn, zoomOut, actual, full});
    m_tools->addSeparator();
    m_tools->addActions({save, cancel});

    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setAutoFillBackground(true);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // The label keeps the size that showPicture gives it. Scroll bars therefore appear as soon as
    // the zoomed picture is larger than the viewport.
    m_scroll->setWidgetResizable(false);
    // Centred while it fits; an overflowing direction starts at its top or left edge.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_picture);
    // Both the scroll area and the label are painted black, so the space around a small picture is
    // black.
    QPalette black = m_scroll->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_scroll->setPalette(black);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_picture->setPalette(black);
    // A right click lists the actions added on the next line.
    m_scroll->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_scroll->addActions({load, output, clear, save, cancel, zoomIn, zoomOut, actual, full});
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // Panel 0 stretches and shows the file name, panel 1 the pixel size and panel 2 the zoom
    // percentage; showPicture fills all three.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(m_status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_status->addWidget(panel, i == 0 ? 1 : 0);
        m_panels.append(panel);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menu);
    layout->addWidget(m_tools);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);
    resize(560, 460);
    showPicture();
}

// The viewer lives on the stack for this call only. setPhoto starts it at 100%.
std::optional<EmployeePhoto> ImageViewer::choosePicture(AppContext &context, QWidget *parent,
                                                        const EmployeePhoto &current)
{
    ImageViewer viewer(context, parent);
    viewer.setPhoto(current);
    if (viewer.exec() != QDialog::Accepted)
        return std::nullopt;
    return viewer.photo();
}

// Only actions that have a shortcut are added to the dialog itself, with
// WidgetWithChildrenShortcut, so the key works anywhere inside the dialog. Every action goes into
// m_commands whether it has a shortcut or not.
QAction *ImageViewer::addCommand(const QString &objectName, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    m_commands.append(action);
    return action;
}

// A linear search by object name that gives nullptr for an unknown name. showPicture dereferences
// the result directly, so the names it uses must match those given to addCommand.
QAction *ImageViewer::command(const QString &objectName) const
{
    for (QAction *action : m_commands)
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

QLabel *ImageViewer::statusPanel(int index) const
{
    // QList::value gives nullptr for an index outside 0 to 2.
    return m_panels.value(index);
}

// Out-of-range levels are clamped before the 1-based level becomes an array index. Level 0 gives
// 0.05, and level 20 gives 10.0.
double ImageViewer::zoomFactor(int level)
{
    return Factors.at(std::clamp(level, MinZoom, MaxZoom) - 1);
}

// Every new photo is shown at 100%, whatever zoom the previous one had.
void ImageViewer::setPhoto(const EmployeePhoto &photo)
{
    m_photo = photo;
    m_image = photo.image();
    m_zoom = ActualSize;
    showPicture();
}

// When the load reports an error, m_photo and m_image are left untouched. Otherwise the whole
// photo is replaced through setPhoto.
bool ImageViewer::loadFile(const QString &path)
{
    const EmployeePhotos::Loaded loaded = EmployeePhotos::load(path);
    if (!loaded.error.isEmpty()) {
        m_context.prompter().ShowMess(loaded.error, MessageKind::Error);
        return false;
    }
    setPhoto(loaded.photo);
    return true;
}

void ImageViewer::loadFromDialog()
{
    const QString path = m_context.prompter().chooseOpenFile(
        tr("载入图片"), {},
        tr("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif);;JPEG 图片 (*.jpg *.jpeg);;PNG 图片 (*.png);;"
           "GIF 图片 (*.gif);;位图文件 (*.bmp)"));
    // An empty path means the file dialog was cancelled. loadFile's result is not needed here
    // because it reports its own error.
    if (!path.isEmpty())
        loadFile(path);
}

// The check is made on the photo's bytes, not the decoded image. Writing happens only when
// encodeFor gave no error, and the error from whichever step failed is the one shown.
void ImageViewer::exportPicture()
{
    if (m_photo.isEmpty()) {
        m_context.prompter().ShowMess(tr("没有图片可以输出！"), MessageKind::Information);
        return;
    }
    const QString path = m_context.prompter().chooseSaveFile(
        tr("输出图片"), m_photo.fileName,
        tr("JPEG 图片 (*.jpg *.jpeg);;PNG 图片 (*.png);;GIF 图片 (*.gif);;位图文件 (*.bmp)"));
    if (path.isEmpty())
        return;
    const EmployeePhotos::Output output = EmployeePhotos::encodeFor(m_photo, path);
    QString error = output.error;
    if (error.isEmpty())
        error = EmployeePhotos::write(output);
    if (!error.isEmpty())
        m_context.prompter().ShowMess(error, MessageKind::Error);
}

void ImageViewer::clearPicture()
{
    // Only the bytes are cleared. The file name and the zoom level stay, so panel 0 still shows
    // the name.
    m_photo.bytes.clear();
    m_image = QImage();
    showPicture();
}

void ImageViewer::setZoomLevel(int level)
{
    m_zoom = std::clamp(level, MinZoom, MaxZoom);
    showPicture();
}

// At ActualSize the image is shown as it is, with no smooth rescale. At other levels each side is
// scaled on its own to zoomedSize, so rounding may change the aspect ratio by a pixel.
void ImageViewer::showPicture()
{
    const bool shown = !m_image.isNull();
    if (shown) {
        const QSize size = zoomedSize(m_image, m_zoom);
        m_picture->setPixmap(QPixmap::fromImage(
            m_zoom == ActualSize ? m_image : m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        m_picture->resize(size);
    } else {
        m_picture->clear();
        m_picture->resize(0, 0);
    }
    // 放大 is enabled only while the next level stays under MaxShownPixels. For a 4000 x 3000 image
    // at level 11 (8000 x 6000), the next level would be 12000 x 9000 = 108,000,000 pixels, which
    // is over 67,108,864, so 放大 turns off. setZoomLevel itself does not check this limit.
    const bool roomToGrow = shown && m_zoom < MaxZoom && [this] {
        const QSize next = zoomedSize(m_image, m_zoom + 1);
        return qint64(next.width()) * next.height() <= MaxShownPixels;
    }();
    command(QStringLiteral("acZoomIn"))->setEnabled(roomToGrow);
    command(QStringLiteral("acZoomOut"))->setEnabled(shown && m_zoom > MinZoom);
    command(QStringLiteral("acActual"))->setEnabled(shown);
    command(QStringLiteral("acOutput"))->setEnabled(shown);
    command(QStringLiteral("acClear"))->setEnabled(shown);
    m_panels.at(0)->setText(m_photo.fileName);
    m_panels.at(1)->setText(shown ? QStringLiteral("%1 x %2").arg(m_image.width()).arg(m_image.height()) : QString());
    // The percentage is shown with no decimals: 0.05 gives "5%" and 1.5 gives "150%".
    m_panels.at(2)->setText(shown ? QStringLiteral("%1%").arg(zoomFactor(m_zoom) * 100, 0, 'f', 0) : QString());
}

// Calling it again with the same state does nothing. Focus goes back to the scroll area so its
// keys keep scrolling the picture after the bars are hidden or shown.
void ImageViewer::setFullScreenMode(bool on)
{
    if (m_fullScreen == on)
        return;
    m_fullScreen = on;
    m_menu->setVisible(!on);
    m_tools->setVisible(!on);
    m_status->setVisible(!on);
    m_scroll->setFrameShape(on ? QFrame::NoFrame : QFrame::StyledPanel);
    if (on)
        showFullScreen();
    else
        showNormal();
    m_scroll->setFocus();
}

// Esc outside full screen reaches QDialog, which rejects. Backspace, slash and space are consumed
// even when no picture is shown. Page Up and Page Down scroll one vertical page wherever the focus
// is. All other keys go to QDialog.
void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc first leaves the full screen; in the window it cancels.
        if (m_fullScreen) {
            setFullScreenMode(false);
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Slash:
    case Qt::Key_Space:
        if (!m_image.isNull())
            setZoomLevel(ActualSize);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->triggerAction(event->key() == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                          : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
