/*
 * Walks the bar's actions once, hiding every separator and showing again only one that has a
 * visible command both before and after it.
 */
#include "StraySeparators.h"

#include <QAction>
#include <QWidget>

void hideStraySeparators(QWidget *bar)
{
    if (!bar)
        return;
    QAction *pending = nullptr; // the separator waiting for a visible command after it
    bool commandBefore = false;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            action->setVisible(false);
            // In a run of separators each later one replaces the pending one, so only the last of
            // the run shows.
            if (commandBefore)
                pending = action;
            continue;
        }
        if (!action->isVisible())
            continue;
        if (pending) {
            pending->setVisible(true);
            pending = nullptr;
        }
        commandBefore = true;
    }
}
