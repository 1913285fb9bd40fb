#pragma once

// A file dialog that keeps the program's queued work going while it is open: where the
// system runs a dialog in a modal loop of its own, timers, network answers and posted events
// would otherwise wait until it closes. Every 50 ms it delivers what is pending, excluding
// user input, which belongs to the dialog. Whoever opens it must expect anything to have
// happened meanwhile (a box that opened it may be closed: hold it by a guarded pointer).
//
// User-interface thread only.

#include <QFileDialog>

class OrvoFileDialog : public QFileDialog {
    Q_OBJECT

public:
    static constexpr int kPendingIntervalMs = 50;

    explicit OrvoFileDialog(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit OrvoFileDialog(QWidget *parent = nullptr, const QString &caption = QString(),
                            const QString &directory = QString(),
                            const QString &filter = QString());

    int exec() override;

protected:
    void timerEvent(QTimerEvent *e) override;

private:
    int _pendingTimer = 0;
};
