/*
 * Runs the dialog with a repeating timer that lives exactly as long as exec(), and uses each of
 * its ticks to process the application's queue.
 */
#include "boxes/OrvoFileDialog.h"

#include <QCoreApplication>
#include <QTimerEvent>

OrvoFileDialog::OrvoFileDialog(QWidget *parent, Qt::WindowFlags flags)
    : QFileDialog(parent, flags) {}

OrvoFileDialog::OrvoFileDialog(QWidget *parent, const QString &caption, const QString &directory,
                               const QString &filter)
    : QFileDialog(parent, caption, directory, filter) {}

int OrvoFileDialog::exec() {
    _pendingTimer = startTimer(kPendingIntervalMs, Qt::CoarseTimer);
    const int result = QFileDialog::exec();
    killTimer(_pendingTimer);
    _pendingTimer = 0;
    return result;
}

void OrvoFileDialog::timerEvent(QTimerEvent *e) {
    // Ticks of other timers belong to QFileDialog and must reach it; an id of 0 means that no
    // timer of exec() is running.
    if (e->timerId() != _pendingTimer || _pendingTimer == 0) {
        QFileDialog::timerEvent(e);
        return;
    }
    // hasPendingEvents() is gone from the toolkit; processing with nothing pending returns
    // at once.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
