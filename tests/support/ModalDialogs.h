#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Modal windows block the statement that opens them; these run test steps on them once shown.

// Runs `act` on the modal window of type Window the next command shows, then closes it without a
// question if it is still open.
template<typename Window> void whenShown(std::function<void(Window &)> act)
{
    QTimer::singleShot(0, [act] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        QVERIFY(window);
        act(*window);
        // A window left with changes asks before it drops them; the test has finished with it.
        if (window->isVisible())
            window->done(QDialog::Rejected);
    });
}

// Runs `work` on the modal dialog the next statement opens, whatever its type.
inline void onModal(QObject *context, std::function<void(QWidget *)> work)
{
    QTimer::singleShot(0, context, [work = std::move(work)] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        work(dialog);
    });
}
