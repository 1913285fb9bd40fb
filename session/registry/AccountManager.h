#pragma once

// The accounts that signed in on this installation, remembered across runs in one
// encrypted file in "zdata/", needed before anybody signs in: their names, the selected
// account, how each last signed in, the saved password for automatic sign-in and the
// times that decide whether automatic sign-in is still allowed.
//
// The file is a compact JSON object {"size", "data", "ver": 1, "tmpl"}: "data" is the
// Base64 of the account list (a JSON array) in 528-byte AES-256-CBC blocks, "size" its plain
// length, "tmpl" the selected account. The key and IV are random per installation, made at
// first use in a file of their own beside it; both files are readable by the owner only. A
// file written under the deployment's older legacy pair is still read (then rewritten
// under the installation's key at the next change). No password ever reaches the log.
//
// Used on the user-interface thread only; only the creation is guarded.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace XmppStorage {

class AccountManager {
public:
    struct loginAccount {
        QString username;
        QString password; // for "PRIO-JMPWIMO-IMUSTVHLW-HPF" only
        QString loginType;
        qint64 activeTime = 0; // ms since the epoch; orders the accounts
        qint64 lastManualLoginTime = 0;
        qint64 passwordSavedDuration = 0; // ms after the manual sign-in; 0 = never

        bool operator>(const loginAccount &other) const { return activeTime > other.activeTime; }
    };

    // At most this many accounts are kept, and this many listed.
    static constexpr int kKept = 10;
    static constexpr int kListed = 5;

    // The store of the working directory, created and read on first use.
    static AccountManager *shareInstance();
    // The path of the accounts file of the working directory.
    static QString defaultFilePath();

    // A store over the file at path (its key beside it), read at once.
    explicit AccountManager(const QString &filePath);
    virtual ~AccountManager();
    AccountManager(const AccountManager &) = delete;
    AccountManager &operator=(const AccountManager &) = delete;

    QString currentUser() const { return _current; }
    void setCurrentUser(const QString &name);
    // Records a manual sign-in (creating the account) and writes the file.
    void saveAccount(const QString &name);
    // Finds or creates the account and sets its manual sign-in time (time <= 0: now);
    // writes nothing.
    void addAcount(const QString &name, qint64 time);
    // The names of the most recently active accounts, at most kListed.
    QStringList getAccountList();
    // The names of at most kKept accounts, most recently active first; drops the rest.
    QStringList sort();

    void updateUserPassword(const QString &name, const QString &password);
    void updateUserPasswordDuration(const QString &name, qint64 ms);
    void updateUserActiveTime(const QString &name);
    void updateUserLoginType(const QString &name, const QString &type);

    QString userLoginType(const QString &name) const;
    QString userPassword(const QString &name) const;
    qint64 userPasswordDuration(const QString &name) const;
    // Session sign-in: always; password sign-in: with a saved password, within its validity
    // after the last manual sign-in (a sign-in time in the future never counts).
    bool userCanAutoLogin(const QString &name) const;

    QString filePath() const { return _path; }
    QString keyFilePath() const { return _path + QStringLiteral(".key"); }

protected:
    // The local clock in ms since the epoch.
    virtual qint64 now() const;

private:
    void readLocal();
    // False (the file left as it was) when the key or the file cannot be written.
    bool writeLocal();
    loginAccount *find(const QString &name) const;
    loginAccount *findOrCreate(const QString &name);
    // The installation's key and IV (made when missing and create is set).
    bool installationKey(QByteArray &key, QByteArray &iv, bool create) const;
    bool decryptList(const QByteArray &cipher, quint32 size, QByteArray &plain) const;

    QHash<QString, loginAccount *> _accounts;
    QString _current;
    QString _path;
};

} // namespace XmppStorage
