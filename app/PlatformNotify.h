#pragma once

// The desktop notifications of the main window: the platform's notification service that
// delivers them and reports a click back. The program draws no notification of its own.
//
// Every notification carries its kind and, for a message, the message's unique id, with the
// instance number of the process that delivered it (cInstance()); a click on one that another
// run delivered is not acted on. Only the id that the service gave back is handed to the
// service again: the process keeps id -> (kind, message id, instance) to itself, and no
// message text goes into any argument (the one line a notification shows is the caller's).
//
// User-interface thread only.

#include <QHash>
#include <QObject>
#include <QString>

enum MacNotifyType : int {
    MacNotifyMessage = 1, // a message (the unique id of the message)
    MacNotifyTips = 2,    // a friend request, a group join request or an incoming call
};

// The notification service of the desktop: org.freedesktop.Notifications on the session bus.
// A click is its "default" action (ActionInvoked); a notification closed by the user or its
// time-out (NotificationClosed) is forgotten. Without a session bus or a service nothing
// fails: one log line says so, and notifications are not shown.
class PsNotifyService : public QObject {
    Q_OBJECT

public:
    explicit PsNotifyService(QObject *parent = nullptr);
    ~PsNotifyService() override;

    // Delivers one notification: `title` as the summary and `subtitle`, the caller's line, as
    // the body (the service has no subtitle); no image, no sound, the single action "default".
    // `notifyId` names the group of the program's notifications.
    void showNotify(MacNotifyType type, const QString &notifyId, const QString &title,
                    const QString &subtitle, const QString &msgUid);

    // The notifications of this process that the service still shows.
    int deliveredCount() const { return _delivered.size(); }

signals:
    // A notification of this run was clicked; it has been closed.
    void notifyClicked(MacNotifyType type, QString msgUid);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Delivered {
        MacNotifyType type = MacNotifyMessage;
        QString msgUid;
        quint64 instance = 0;
    };

    // One log line for the first failure of each kind; nothing more.
    void logUnavailable(const QString &why);

    QHash<uint, Delivered> _delivered;
    bool _unavailableLogged = false;
};
