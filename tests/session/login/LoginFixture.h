#pragma once

// What the login tests share: a recording stand-in of the session steps and the synchronisation,
// and the own key bundle reply of the scripted server.

#include "protocol/DeploymentSettings.h"
#include "protocol/wire/keyBundle.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/AccountSync.h"
#include "session/login/SessionSteps.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/ScopedInstall.h"

#include <QStringList>

#include <functional>

namespace LoginTest {

// JSON written with single quotes, to keep the rows readable.
inline QByteArray j(const char *text) { return QByteArray(text).replace('\'', '"'); }

class RecordingSteps : public Xmpp::SessionSteps, public Xmpp::AccountSync {
public:
    // SessionSteps
    void checkInternet() override { calls << "checkInternet"; }
    void updateUserActiveTime(const QString &name) override { calls << "activeTime:" + name; }
    bool keepsSavedPassword(const QString &) override { return keepsPassword; }
    void updateUserPassword(const QString &name, const QString &password) override {
        calls << "password:" + name;
        savedPassword = password;
    }
    void connectionLost() override { calls << "connectionLost"; }
    void initData() override { calls << "initData"; }
    void loadData() override { calls << "loadData"; }
    void resetData() override { calls << "resetData"; }
    bool isContact(const QString &name) override { return contacts.contains(name); }
    Xmpp::User *user(const QString &name) override {
        return contacts.contains(name) ? reinterpret_cast<Xmpp::User *>(this) : nullptr;
    }
    void removeContactAndHistory(const QString &name) override { calls << "remove:" + name; }

    // AccountSync
    void connectManagerSignals() override { calls << "connectManagerSignals"; }
    void allSyncWithVersion() override {
        calls << "allSync";
        if (onAllSync) onAllSync();
    }
    void releaseSyncVersion() override { calls << "releaseSyncVersion"; }

    QStringList calls;
    QStringList contacts;
    bool keepsPassword = false;
    QString savedPassword;
    std::function<void()> onAllSync;
};

// Installs one object as both the session steps and the synchronisation.
class ScopedSteps {
public:
    explicit ScopedSteps(RecordingSteps *steps) : _steps(steps), _sync(steps) {}

private:
    TestSupport::ScopedInstall<Xmpp::SessionSteps, &Xmpp::setSessionSteps> _steps;
    TestSupport::ScopedInstall<Xmpp::AccountSync, &Xmpp::setAccountSync> _sync;
};

// Only the synchronisation: the session layer's own steps stay as installed.
using ScopedSync = TestSupport::ScopedInstall<Xmpp::AccountSync, &Xmpp::setAccountSync>;

inline std::string bytes(const QByteArray &b) {
    return std::string(b.constData(), size_t(b.size()));
}

// The Base64 of the own key bundle reply; `brokenOt` leaves that one-time public key empty.
inline QByteArray keyBundleReply(const TestSupport::E2EKeyBundle &b, int brokenOt = -1,
                                 int returnCode = 0) {
    wire::E2EKeyBundleQueryResponse r;
    r.mutable_result()->set_return_code(quint32(returnCode));
    r.mutable_result()->set_description(returnCode ? "refused" : "");
    wire::E2EKeysPrivateBundle *k = r.mutable_keybundle();
    k->mutable_identitykey()->set_privatekey(bytes(b.identity.first));
    k->mutable_identitykey()->set_publickey(bytes(b.identity.second));
    k->mutable_signedkey()->set_privatekey(bytes(b.sign.first));
    k->mutable_signedkey()->set_publickey(bytes(b.sign.second));
    for (int i = 0; i < b.onetime.size(); ++i) {
        wire::E2EOneTimeKey *ot = k->add_onetimeprekeys();
        ot->set_privatekey(bytes(b.onetime.at(i).first));
        ot->set_publickey(i == brokenOt ? std::string() : bytes(b.onetime.at(i).second));
    }
    return QByteArray::fromStdString(r.SerializeAsString()).toBase64();
}

// The scripted server's answer to the own key bundle query.
inline QByteArray keyBundleIqResult(const QByteArray &base64) {
    const QByteArray ns = (Xmpp::DeploymentSettings::namespaceBase() +
                           QStringLiteral("/protocol/xmpp/iq/keysbundlequery"))
                              .toUtf8();
    return "<iq type='result' id='{id}'><keysbundlequery xmlns='" + ns + "'><result>" + base64 +
           "</result></keysbundlequery></iq>";
}

// The scripted server's answer to the session list: nothing added, changed or deleted.
inline QByteArray sessionListIqResult() {
    wire::ChangedMessageSyncResponse r;
    r.mutable_result()->set_return_code(0);
    r.mutable_result()->set_description(std::string());
    const QByteArray ns = (Xmpp::DeploymentSettings::namespaceBase() +
                           QStringLiteral("/protocol/xmpp/iq/changedmessagesync"))
                              .toUtf8();
    return "<iq type='result' id='{id}'><changedmessagesync xmlns='" + ns + "'><result>" +
           QByteArray::fromStdString(r.SerializeAsString()).toBase64() +
           "</result></changedmessagesync></iq>";
}

} // namespace LoginTest
