#pragma once

#include "EmployeePhoto.h"

#include <QDialog>

#include <optional>

class AppContext;
class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

// "图像显示": shows a photo at one of fifteen zoom levels, in a window or over the whole screen;
// 载入 takes a picture file, 输出 writes the picture out, 保存 hands it back to the caller.
class ImageViewer : public QDialog
{
    Q_OBJECT
public:
    explicit ImageViewer(AppContext &context, QWidget *parent = nullptr);

    // Shows the viewer with `current` and returns the photo shown when the user chose 保存 (empty
    // when he cleared it), nothing when he cancelled.
    static std::optional<EmployeePhoto> choosePicture(AppContext &context, QWidget *parent,
                                                      const EmployeePhoto &current);

    void setPhoto(const EmployeePhoto &photo);
    const EmployeePhoto &photo() const { return m_photo; }
    // Reads a picture file; an unreadable one is reported and the shown picture stays.
    bool loadFile(const QString &path);

    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 15;
    static constexpr int ActualSize = 9;
    static double zoomFactor(int level);
    int zoomLevel() const { return m_zoom; }
    void setZoomLevel(int level);
    bool isFullScreenMode() const { return m_fullScreen; }
    void setFullScreenMode(bool on);

    QAction *command(const QString &objectName) const;
    QLabel *picture() const { return m_picture; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *statusPanel(int index) const;

    void loadFromDialog(); // 载入
    void exportPicture(); // 输出
    void clearPicture(); // 清空

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *addCommand(const QString &objectName, const QString &text, const QKeySequence &key = {});
    void showPicture();

    AppContext &m_context;
    EmployeePhoto m_photo;
    QImage m_image;
    int m_zoom = ActualSize;
    bool m_fullScreen = false;
    QMenuBar *m_menu;
    QToolBar *m_tools;
    QScrollArea *m_scroll;
    QLabel *m_picture;
    QStatusBar *m_status;
    QList<QLabel *> m_panels;
    QList<QAction *> m_commands;
};
