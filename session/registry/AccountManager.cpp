#include "session/registry/AccountManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/legacycrypt.h"
#include "crypto/legacysettings.h"
#include "protocol/xmppHeader.h"
#include "session/registry/PtrGreater.h"
#include "storage/localstorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace XmppStorage {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 16;
constexpr qint64 kForever = 3153600000000LL; // 100 years of 365 days
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString member(const QJsonObject &o, const char *name) {
    return o.value(QLatin1String(name)).toString();
}

qint64 number(const QJsonObject &o, const char *name) {
    return qint64(o.value(QLatin1String(name)).toDouble());
}

// Writes bytes to path, readable by the owner only, replacing the file only when all of
// it was written.
bool writePrivateFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(kOwnerOnly);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && QFile::setPermissions(path, kOwnerOnly);
}

} // namespace

AccountManager *AccountManager::shareInstance() {
    static AccountManager *instance = new AccountManager(defaultFilePath());
    return instance;
}

QString AccountManager::defaultFilePath() {
    const QString dir = cWorkingDir();
    QString source = QDir(dir.toLower()).absolutePath();
    while (source.size() > 1 && source.endsWith(QLatin1Char('/'))) source.chop(1);
    const QByteArray utf8 = source.toUtf8();
    int32 digest[4];
    hashMd5(utf8.constData(), uint32(utf8.size()), digest);
    char hex[33] = {0};
    hashMd5Hex(digest, hex);
    return dir + QStringLiteral("zdata/") + QString::fromLatin1(hex, 32);
}

AccountManager::AccountManager(const QString &filePath) : _path(filePath) { readLocal(); }

AccountManager::~AccountManager() { qDeleteAll(_accounts); }

qint64 AccountManager::now() const { return QDateTime::currentMSecsSinceEpoch(); }

AccountManager::loginAccount *AccountManager::find(const QString &name) const {
    return _accounts.value(name, nullptr);
}

AccountManager::loginAccount *AccountManager::findOrCreate(const QString &name) {
    loginAccount *account = find(name);
    if (!account) {
        account = new loginAccount;
        account->username = name;
        _accounts.insert(name, account);
    }
    return account;
}

bool AccountManager::installationKey(QByteArray &key, QByteArray &iv, bool create) const {
    QFile file(keyFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (bytes.size() == kKeyBytes + kIvBytes) {
            key = bytes.left(kKeyBytes);
            iv = bytes.mid(kKeyBytes);
            return true;
        }
        LOG_W(QStringLiteral("saved accounts: the key file is damaged"));
    }
    if (!create) return false;
    QByteArray fresh(kKeyBytes + kIvBytes, Qt::Uninitialized);
    memset_rand(fresh.data(), uint32(fresh.size()));
    QDir().mkpath(QFileInfo(keyFilePath()).absolutePath());
    if (!writePrivateFile(keyFilePath(), fresh)) {
        LOG_E(QStringLiteral("saved accounts: cannot write the key file"));
        return false;
    }
    key = fresh.left(kKeyBytes);
    iv = fresh.mid(kKeyBytes);
    return true;
}

bool AccountManager::decryptList(const QByteArray &cipher, quint32 size, QByteArray &plain) const {
    const auto readable = [&](const QByteArray &key, const QByteArray &iv) {
        QByteArray out;
        if (!Orvo::dataDecryption(cipher, out, size, key, iv)) return false;
        if (!QJsonDocument::fromJson(out).isArray()) return false;
        plain = out;
        return true;
    };
    QByteArray key, iv;
    if (installationKey(key, iv, false) && readable(key, iv)) return true;
    // A file of an earlier version, written under the deployment's legacy pair: read only.
    if (Orvo::hasLegacySettings() && readable(Orvo::cLegacyKey(), Orvo::cLegacyIV())) return true;
    LOG_W(QStringLiteral("saved accounts: the account list cannot be read"));
    return false;
}

void AccountManager::readLocal() {
    QFile file(_path);
    if (!file.exists()) return; // nothing saved yet
    // Every refusal of the file says why, once: it is replaced at the next write.
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_W(QStringLiteral("saved accounts: the accounts file cannot be opened"));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        LOG_W(QStringLiteral("saved accounts: the accounts file is empty"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG_W(QStringLiteral("saved accounts: the accounts file is no JSON or cut short (%1 at "
                             "byte %2 of %3)")
                  .arg(error.errorString())
                  .arg(error.offset)
                  .arg(bytes.size()));
        return;
    }
    if (!document.isObject()) {
        LOG_W(QStringLiteral("saved accounts: the accounts file holds no JSON object"));
        return;
    }
    const QJsonObject outer = document.object();
    const qint64 size = number(outer, "size");
    if (size <= 0 || size > 0xFFFFFFFFLL) {
        LOG_W(QStringLiteral("saved accounts: the accounts file gives no usable size"));
        return;
    }

    _current = member(outer, "tmpl");
    const QByteArray cipher = QByteArray::fromBase64(member(outer, "data").toLatin1());
    QByteArray plain;
    if (!decryptList(cipher, quint32(size), plain)) return;
    const QJsonArray list = QJsonDocument::fromJson(plain).array();

    if (number(outer, "ver") >= 1) {
        for (const QJsonValue &value : list) {
            const QJsonObject o = value.toObject();
            loginAccount *account = findOrCreate(member(o, "username"));
            account->password = member(o, "password");
            account->loginType = member(o, "loginType");
            account->activeTime = number(o, "activeTime");
            account->lastManualLoginTime = number(o, "lastManualLoginTime");
            account->passwordSavedDuration = number(o, "passwrodSavedDuration");
        }
        return;
    }

    // Version 0: names and sign-in times; the login entry of the per-user map tells the
    // selected account and how it signed in. Stored as version 1 at the next write.
    for (const QJsonValue &value : list) {
        const QJsonObject o = value.toObject();
        const qint64 time = number(o, "timestamp");
        findOrCreate(member(o, "username"))->lastManualLoginTime = time > 0 ? time : now();
    }
    _current = Local::d_username();
    const QString type = Local::d_loginType();
    loginAccount *account = find(_current);
    if (_current.isEmpty() || type.isEmpty() || !account) return;
    account->loginType = type;
    const QString password = Local::d_password();
    if (type == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD &&
        !password.isEmpty()) {
        account->password = password;
        account->lastManualLoginTime = account->activeTime;
        account->passwordSavedDuration = kForever;
    }
}

bool AccountManager::writeLocal() {
    sort();
    QJsonArray list;
    for (const loginAccount *account : qAsConst(_accounts)) {
        list.append(QJsonObject{
            {QStringLiteral("username"), account->username},
            {QStringLiteral("password"), account->password},
            {QStringLiteral("loginType"), account->loginType},
            {QStringLiteral("activeTime"), double(account->activeTime)},
            {QStringLiteral("lastManualLoginTime"), double(account->lastManualLoginTime)},
            {QStringLiteral("passwrodSavedDuration"), double(account->passwordSavedDuration)},
        });
    }
    const QByteArray plain = QJsonDocument(list).toJson(QJsonDocument::Compact);
    QByteArray key, iv, cipher;
    if (!installationKey(key, iv, true) || !Orvo::dataEncryption(plain, cipher, key, iv))
        return false;
    const QJsonObject outer{
        {QStringLiteral("data"), QString::fromLatin1(cipher.toBase64())},
        {QStringLiteral("size"), plain.size()},
        {QStringLiteral("ver"), 1},
        {QStringLiteral("tmpl"), _current},
    };
    QDir().mkpath(QFileInfo(_path).absolutePath());
    if (!writePrivateFile(_path, QJsonDocument(outer).toJson(QJsonDocument::Compact))) {
        LOG_W(QStringLiteral("saved accounts: cannot write the accounts file"));
        return false;
    }
    return true;
}

void AccountManager::setCurrentUser(const QString &name) {
    if (name == _current) return;
    _current = name;
    writeLocal();
}

void AccountManager::saveAccount(const QString &name) {
    addAcount(name, 0);
    writeLocal();
}

void AccountManager::addAcount(const QString &name, qint64 time) {
    findOrCreate(name)->lastManualLoginTime = time > 0 ? time : now();
}

QStringList AccountManager::getAccountList() { return sort().mid(0, kListed); }

QStringList AccountManager::sort() {
    QVector<loginAccount *> all;
    all.reserve(_accounts.size());
    for (loginAccount *account : qAsConst(_accounts)) all.append(account);
    std::sort(all.begin(), all.end(), PtrGreater<loginAccount>());
    QStringList names;
    for (int i = 0; i < all.size(); ++i) {
        if (i < kKept) {
            names.append(all.at(i)->username);
        } else {
            _accounts.remove(all.at(i)->username);
            delete all.at(i);
        }
    }
    return names;
}

void AccountManager::updateUserPassword(const QString &name, const QString &password) {
    loginAccount *account = find(name);
    if (!account || account->password == password) return;
    account->password = password;
    writeLocal();
}

void AccountManager::updateUserPasswordDuration(const QString &name, qint64 ms) {
    loginAccount *account = find(name);
    if (!account || account->passwordSavedDuration == ms) return;
    account->passwordSavedDuration = ms;
    writeLocal();
}

void AccountManager::updateUserActiveTime(const QString &name) {
    loginAccount *account = find(name);
    if (!account) return;
    account->activeTime = now();
    writeLocal();
}

void AccountManager::updateUserLoginType(const QString &name, const QString &type) {
    loginAccount *account = find(name);
    if (!account || account->loginType == type) return;
    account->loginType = type;
    writeLocal();
}

QString AccountManager::userLoginType(const QString &name) const {
    const loginAccount *account = find(name);
    return account ? account->loginType : QString();
}

QString AccountManager::userPassword(const QString &name) const {
    const loginAccount *account = find(name);
    return account ? account->password : QString();
}

qint64 AccountManager::userPasswordDuration(const QString &name) const {
    const loginAccount *account = find(name);
    return account ? account->passwordSavedDuration : 0;
}

bool AccountManager::userCanAutoLogin(const QString &name) const {
    const loginAccount *account = find(name);
    if (!account) return false;
    if (account->loginType == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP) return true;
    if (account->loginType != Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD)
        return false;
    if (account->password.isEmpty()) return false;
    const qint64 elapsed = now() - account->lastManualLoginTime;
    return elapsed > 0 && elapsed <= account->passwordSavedDuration;
}

} // namespace XmppStorage
