#include "session/sync/UserSettings.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/XmppUtils.h"
#include "protocol/xmppHeader.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QBuffer>
#include <QDataStream>

#include <map>

namespace Xmpp {
namespace {

namespace Key = Constants::UserSettings::Key;
namespace Word = Constants::UserSettings::Value;

// Bare JID -> settings. A std::map keeps every entry where it is, so the references handed
// out stay valid while other accounts are added.
std::map<QString, UserSettings> &cache() {
    static std::map<QString, UserSettings> settings;
    return settings;
}

QString storageKey(const QString &bareJid) {
    return QString::fromLatin1(Local::DB::Key::UserSettingsKey).arg(bareJid);
}

// Reads the values of a record one by one; once the record has ended (or turned out
// damaged) every further value reads as false, 0 or a null string.
class RecordReader {
public:
    explicit RecordReader(QDataStream &stream) : m_stream(stream) {}
    bool flag() {
        bool value = false;
        m_stream >> value;
        return ok() && value;
    }
    qint32 number() {
        qint32 value = 0;
        m_stream >> value;
        return ok() ? value : 0;
    }
    QString text() {
        QString value;
        m_stream >> value;
        return ok() ? value : QString();
    }

private:
    bool ok() const { return m_stream.status() == QDataStream::Ok; }
    QDataStream &m_stream;
};

} // namespace

void UserSettings::load(const QMap<QString, QVariant> &settings) {
    const auto has = [&](const QString &key) { return settings.contains(key); };
    const auto on = [&](const QString &key) {
        return settings.value(key).toString() == Constants::Common::Value::SwitchOn;
    };
    if (has(Key::AppLock))
        security.appLock = appLockEnumByString(settings.value(Key::AppLock).toString());
    if (has(Key::AppLockPattern))
        security.appLockPattern = settings.value(Key::AppLockPattern).toString();
    if (has(Key::PasscodeAuthTouchID)) security.passcodeAuthTouchID = on(Key::PasscodeAuthTouchID);
    if (has(Key::SecurityModeAutoClose))
        security.securityModeAutoClose = on(Key::SecurityModeAutoClose);
    if (has(Key::SecModeSwitchHidden)) security.secModeSwitchHidden = on(Key::SecModeSwitchHidden);
    if (has(Key::SendRecvReadReceipts)) sendRecvReadReceipts = on(Key::SendRecvReadReceipts);
    if (has(Key::SendDestroyReceipts)) sendDestroyReceipts = on(Key::SendDestroyReceipts);
    if (has(Key::ShowReceiptsLabel)) showReceiptsLabel = on(Key::ShowReceiptsLabel);
    if (has(Key::PublicSwitch)) publicSwitch = on(Key::PublicSwitch);
}

QString UserSettings::toString() const {
    using Utils::switchByBool;
    return QStringLiteral("User Settings: Security (passcodeAuthTouchID = ") +
           switchByBool(security.passcodeAuthTouchID) + QStringLiteral(", securityModeAutoClose ") +
           switchByBool(security.securityModeAutoClose) + QStringLiteral(", appLock ") +
           appLockStringByEnum(security.appLock) + QStringLiteral(", autoScanDorsk ") +
           switchByBool(security.autoScanDorsk) + QStringLiteral(", secModeSwitchHidden ") +
           switchByBool(security.secModeSwitchHidden) + QStringLiteral(", screenshotPunish ") +
           switchByBool(security.screenshotPunish) +
           QStringLiteral("), Privacy (sendDestroyReceipts ") + switchByBool(sendDestroyReceipts) +
           QStringLiteral(", sendRecvReadReceipts ") + switchByBool(sendRecvReadReceipts) +
           QStringLiteral(", showReceiptsLabel ") + switchByBool(showReceiptsLabel) +
           QStringLiteral(", showPhoneToContacts ") + switchByBool(showPhoneToContacts) +
           QStringLiteral("), ID Searchable (phoneSearchable ") + switchByBool(phoneSearchable) +
           QStringLiteral(", orvoIdSearchable ") + switchByBool(orvoIdSearchable) +
           QStringLiteral(", publicSwitch ") + switchByBool(publicSwitch) + QStringLiteral(")");
}

// The stored order puts sendDestroyReceipts before sendRecvReadReceipts, unlike the
// declaration: records already stored are read this way.
QByteArray UserSettings::toRecord() const {
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_5_4);
    stream << security.passcodeAuthTouchID << security.securityModeAutoClose
           << qint32(security.appLock) << security.appLockPattern << security.autoScanDorsk
           << security.screenshotPunish << security.secModeSwitchHidden << sendDestroyReceipts
           << sendRecvReadReceipts << showReceiptsLabel << showPhoneToContacts << publicSwitch
           << phoneSearchable << orvoIdSearchable;
    return record;
}

UserSettings UserSettings::fromRecord(const QByteArray &record) {
    UserSettings s;
    QDataStream stream(record);
    stream.setVersion(QDataStream::Qt_5_4);
    RecordReader in(stream);
    s.security.passcodeAuthTouchID = in.flag();
    s.security.securityModeAutoClose = in.flag();
    s.security.appLock = AppLockType(in.number());
    s.security.appLockPattern = in.text();
    s.security.autoScanDorsk = in.flag();
    s.security.screenshotPunish = in.flag();
    s.security.secModeSwitchHidden = in.flag();
    s.sendDestroyReceipts = in.flag();
    s.sendRecvReadReceipts = in.flag();
    s.showReceiptsLabel = in.flag();
    s.showPhoneToContacts = in.flag();
    s.publicSwitch = in.flag();
    s.phoneSearchable = in.flag();
    s.orvoIdSearchable = in.flag();
    return s;
}

QString UserSettings::appLockStringByEnum(AppLockType type) {
    switch (type) {
    case AppLockTypeTouchID: return Word::AppLockTouchID;
    case AppLockTypeDorsk: return Word::AppLockDorsk;
    case AppLockTypePattern: return Word::AppLockPattern;
    default: return Word::AppLockClose;
    }
}

AppLockType UserSettings::appLockEnumByString(const QString &text) {
    if (text == Word::AppLockDorsk) return AppLockTypeDorsk;
    if (text == Word::AppLockPattern) return AppLockTypePattern;
    if (text == Word::AppLockTouchID) return AppLockTypeTouchID;
    return AppLockTypeNone;
}

QString userSettingsName() { return Utils::nameToBareJid(selfName(), server().xmppDomain); }

UserSettings &userSettings(const QString &bareJid, bool reload) {
    auto &settings = cache();
    auto found = settings.find(bareJid);
    if (found != settings.end() && !reload) return found->second;
    // Read around the cache: the upgrade after the first login rewrites the database.
    const QByteArray record = Local::DB::valueForKey(storageKey(bareJid), false).toByteArray();
    UserSettings &entry = settings[bareJid];
    // Assignment copies every field: a reload leaves no identity-card text behind.
    entry = record.isEmpty() ? UserSettings() : UserSettings::fromRecord(record);
    return entry;
}

bool saveUserSettings(const QString &bareJid) {
    const QByteArray record = userSettings(bareJid).toRecord();
    if (!Local::DB::setValueForKey(storageKey(bareJid), record)) {
        LOG_E(QStringLiteral("user settings not stored: the account database refused them."));
        return false;
    }
    return true;
}

} // namespace Xmpp
