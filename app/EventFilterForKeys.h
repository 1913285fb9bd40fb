#pragma once

// Sees every event of the process (installed on the application object): key presses, mouse
// moves and widgets being shown count as user activity for the away presence, Ctrl+W hides
// the main window to the tray and Ctrl+M minimises it.

#include <QObject>

class EventFilterForKeys : public QObject {
    Q_OBJECT

public:
    explicit EventFilterForKeys(QObject *parent);

    // Ctrl+M is consumed; every other event goes on.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
