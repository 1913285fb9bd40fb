#include "app/EventFilterForKeys.h"

#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"

#include <QKeyEvent>

EventFilterForKeys::EventFilterForKeys(QObject *parent) : QObject(parent) {}

bool EventFilterForKeys::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (Application *application = Application::app()) application->activateApp();
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_W) {
                if (TWindow *window = App::wnd()) window->minimizeToTray();
            } else if (key->key() == Qt::Key_M) {
                if (TWindow *window = App::wnd()) {
                    window->setWindowState(Qt::WindowMinimized);
                    return true;
                }
            }
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::Show:
        if (Application *application = Application::app()) application->activateApp();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
