#pragma once

// The security and privacy switches the server keeps for a signed-in account: the
// application lock, security-mode behaviour, which receipts are sent and shown, whether the
// phone number is shown, how the user can be found, and the public switch.
//
// They are cached in memory per account (keyed by the account's bare JID) for the life of
// the process and stored as one record of bytes under "user:settings:<bare JID>" in the
// account database. Callers take a reference to the cached entry, change its fields in
// place and save explicitly.
//
// User-interface thread only: the cache has no lock. A reference stays valid for the life
// of the process (entries are never removed).

#include <QMap>
#include <QString>
#include <QVariant>

namespace Xmpp {

// How the application is locked; stored as a signed 32-bit integer.
enum AppLockType : qint32 {
    AppLockTypeNone = 0,
    AppLockTypeTouchID = 1,
    AppLockTypeDorsk = 2, // the Bluetooth security key
    AppLockTypePattern = 3,
};

class UserSettings {
public:
    struct SecuritySettings {
        bool passcodeAuthTouchID = false;
        bool securityModeAutoClose = false;
        AppLockType appLock = AppLockTypeNone;
        // Empty, not null, so a fresh record stores a zero-length string like the other
        // clients of the account do. Secret: never logged.
        QString appLockPattern = QStringLiteral("");
        bool autoScanDorsk = false;
        bool screenshotPunish = false;
        bool secModeSwitchHidden = false;
    };

    SecuritySettings security;
    bool sendRecvReadReceipts = true;
    bool sendDestroyReceipts = true;
    bool showReceiptsLabel = true;
    bool showPhoneToContacts = true;
    bool publicSwitch = false;
    bool phoneSearchable = true;
    bool orvoIdSearchable = true;
    // The identity-card text of the private section: memory only, never stored or logged.
    QString idCard;

    // Applies the keys of a settings map that are present ("appLock" a lock word,
    // "appLockPattern" text, the switches true exactly for "on"); other keys are ignored.
    // The caller saves afterwards.
    void load(const QMap<QString, QVariant> &settings);

    // One diagnostic line of every switch and the lock kind; neither the pattern nor the
    // identity card is part of it.
    QString toString() const;

    // The stored record (14 values, big-endian data stream) and back. A record shorter than
    // its 14 values reads the missing ones as false, 0 or a null string. `idCard` is
    // neither written nor read.
    QByteArray toRecord() const;
    static UserSettings fromRecord(const QByteArray &record);

    // "touchid", "dorsk", "pattern"; "close" for any other value.
    static QString appLockStringByEnum(AppLockType type);
    // The reverse, case-sensitive; any other text (also "close") gives none.
    static AppLockType appLockEnumByString(const QString &text);
};

// The own account's bare JID (own name, "@", the XMPP domain): the key of the own settings.
QString userSettingsName();

// The cached settings of the account. Without reload, the cached entry when there is one;
// otherwise (first use, or reload) the entry is read again from the account database
// (defaults when nothing is stored there). A reload also clears `idCard`. The reload after
// the first login's database upgrade is `userSettings(userSettingsName(), true)`.
UserSettings &userSettings(const QString &bareJid, bool reload = false);

// Writes the account's cached settings (read first when not cached) to the account
// database; false, logged, when the database did not take them.
[[nodiscard]] bool saveUserSettings(const QString &bareJid);

} // namespace Xmpp
