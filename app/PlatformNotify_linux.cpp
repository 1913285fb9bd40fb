/*
 * Sends notifications over the session bus without waiting for an answer and matches later signals
 * to them by id. An entry enters the table when the service's reply brings the id, and leaves it
 * when the notification is acted on or reported closed. An action on a known id also closes the
 * notification, and the default action is passed on as a signal.
 */
#include "app/PlatformNotify.h"

#include "core/logs.h"
#include "core/settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage notificationsCall(const QString &method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

PsNotifyService::PsNotifyService(QObject *parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

PsNotifyService::~PsNotifyService() = default;

void PsNotifyService::logUnavailable(const QString &why) {
    // The old value of the flag decides: false on the first call, which logs, and true on each
    // later one, whatever its reason.
    if (std::exchange(_unavailableLogged, true)) return;
    LOG_W(QStringLiteral("Notify Error: no desktop notifications, %1").arg(why));
}

void PsNotifyService::showNotify(MacNotifyType type, const QString &notifyId, const QString &title,
                                 const QString &subtitle, const QString &msgUid) {
    Q_UNUSED(notifyId);
    const quint64 instance = cInstance();
    LOG_I(QStringLiteral("Sending notification with userinfo: msgUid %1 and instance %2")
              .arg(msgUid)
              .arg(instance));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logUnavailable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    QVariantMap hints;
    // The main content plays its own sound.
    hints.insert(QStringLiteral("suppress-sound"), true);
    // The order and the C++ types fix the call's D-Bus signature, susssasa{sv}i, hence the
    // explicit uint and int. A replaces_id of 0 asks for a new notification instead of replacing
    // an old one.
    call << title                                  // app_name
         << uint(0)                                // replaces_id
         << QString()                              // app_icon: no image
         << title                                  // summary
         << subtitle                               // body
         << QStringList{kDefaultAction, QString()} // the click on the notification itself
         << hints << int(-1);                      // expire_timeout: the service's own
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Copied into the callback because the id is known only once the reply arrives: if it is 17,
    // entry 17 then gets this type, message id and instance.
    const Delivered delivered{type, msgUid, instance};
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, delivered](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    logUnavailable(reply.error().name());
                    return;
                }
                _delivered.insert(reply.value(), delivered);
            });
}

void PsNotifyService::onActionInvoked(uint id, const QString &action) {
    const auto found = _delivered.constFind(id);
    // A notification this process did not deliver reads as instance 0, as a missing entry.
    const Delivered delivered = (found != _delivered.cend()) ? *found : Delivered{};
    LOG_I(QStringLiteral("Received notification with instance %1").arg(delivered.instance));
    // The service's signals can also report notifications of other programs; their ids are not in
    // the table and stop here.
    if (found == _delivered.cend() || delivered.instance != cInstance()) return;
    // `delivered` is a copy, since removing the entry invalidates `found`. With the entry gone
    // first, the service's later report of the closing finds nothing to remove, which is harmless.
    _delivered.remove(id);
    QDBusMessage close = notificationsCall(QStringLiteral("CloseNotification"));
    close << id;
    QDBusConnection::sessionBus().asyncCall(close);
    if (action == kDefaultAction) emit notifyClicked(delivered.type, delivered.msgUid);
}

void PsNotifyService::onNotificationClosed(uint id, uint) { _delivered.remove(id); }
