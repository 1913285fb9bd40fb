#pragma once

// What the synchronisation tests share: the request fixture with the own account's
// databases and a clean synchronisation state, protoc as the reader of requests and the
// writer of replies, a journal of the manager's signals in the order they came, and the
// stored version record read back by Python outside the program. Header-only.

#include "core/types.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/ConfigVersions.h"
#include "session/sync/SecurityModeSwitch.h"
#include "session/sync/UserSettings.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/fakes/ScopedInstall.h"

#include <QStringList>

#include <memory>

namespace SyncTest {

using TestSupport::SentStanza;

inline QString ownJid() {
    return QLatin1String(TestSupport::kSessionSelf) + QLatin1Char('@') +
           QLatin1String(TestSupport::kSessionDomain);
}

// The shell's security-mode switch, recording its calls.
class RecordingModeSwitch : public Xmpp::SecurityModeSwitch {
public:
    void securityModeOper(bool on) override { calls << on; }
    QList<bool> calls;
};

// The fixture of one test: the own account's databases open and empty, no versions or
// settings cached from an earlier test, the server configuration at its defaults.
struct Session {
    InitOpenSSL openssl;
    TestSupport::SessionFixture f{true, TestSupport::SessionFixture::Storage::AccountDatabases};
    RecordingModeSwitch modeSwitch;
    TestSupport::ScopedInstall<Xmpp::SecurityModeSwitch, &Xmpp::setSecurityModeSwitch>
        modeSwitchInstalled{&modeSwitch};

    Session() {
        Xmpp::releaseConfigVersion(ownJid());
        (void)Xmpp::userSettings(ownJid(), true);
        Xmpp::server().dynamicFunctionInfo.clear();
        Xmpp::server().functionInfo.workspace = false;
        Xmpp::server().workspace.clear();
        Xmpp::setCustomerServer(QString());
        f.clientState = 2;
    }
    ~Session() { Xmpp::releaseConfigVersion(ownJid()); }

    Xmpp::XmppManager *m() const { return f.manager.get(); }
    // The last request written with this payload element.
    SentStanza last(const char *element) const {
        SentStanza found;
        for (const SentStanza &s : f.iqs())
            if (s.element == QLatin1String(element)) found = s;
        return found;
    }
    int count(const char *element) const {
        int n = 0;
        for (const SentStanza &s : f.iqs()) n += s.element == QLatin1String(element);
        return n;
    }
};

// protoc's reading of a request's payload, as text format with single-space separators.
inline QString decode(const char *type, const SentStanza &request) {
    return TestSupport::protocDecode(type, QByteArray::fromBase64(request.req.toLatin1()))
        .simplified();
}

// The Base64 of a reply written in text format, encoded by protoc.
inline QString encode(const char *type, const char *text) {
    return QString::fromLatin1(TestSupport::protocEncode(type, QByteArray(text)).toBase64());
}

// The Base64 of a record as it stands, required fields missing or not.
inline QString partial(const google::protobuf::MessageLite &record) {
    return QString::fromLatin1(
        QByteArray::fromStdString(record.SerializePartialAsString()).toBase64());
}

// The manager's signals of the synchronisation as short lines, in order.
struct Journal : QObject {
    QStringList lines;
    explicit Journal(Xmpp::XmppManager *m) {
        using M = Xmpp::XmppManager;
        QObject::connect(m, &M::peersUserAdded, this, [this](Xmpp::User *u) {
            lines << "user added " + (u ? u->name() : "null");
        });
        QObject::connect(m, &M::peersUserUpdated, this,
                         [this](Xmpp::User *u) { lines << "user updated " + u->name(); });
        QObject::connect(m, &M::peersPeerRemoved, this,
                         [this](Xmpp::Peer *p) { lines << "peer removed " + p->name(); });
        QObject::connect(m, &M::peersGroupAdded, this,
                         [this](Xmpp::Group *g) { lines << "group added " + g->name(); });
        QObject::connect(m, &M::peersGroupUpdated, this,
                         [this](Xmpp::Group *g) { lines << "group updated " + g->name(); });
        QObject::connect(m, &M::peersSelfUpdated, this, [this] { lines << "self updated"; });
        QObject::connect(m, &M::peersSubscribedChannelsAdded, this,
                         [this](QString n) { lines << "channel subscribed " + n; });
        QObject::connect(m, &M::peersSubscribedChannelsRemoved, this,
                         [this](QString n) { lines << "channel unsubscribed " + n; });
        QObject::connect(m, &M::peersSubscribedBotsAdded, this,
                         [this](QString n) { lines << "bot subscribed " + n; });
        QObject::connect(m, &M::peersSubscribedBotsRemoved, this,
                         [this](QString n) { lines << "bot unsubscribed " + n; });
        QObject::connect(m, &M::serverParamAutoAddFriendChange, this,
                         [this](bool v) { lines << QStringLiteral("autoAddFriend %1").arg(v); });
        QObject::connect(m, &M::serverForbiddenEditUserBasicinfoChange, this,
                         [this](bool v) { lines << QStringLiteral("forbiddenEdit %1").arg(v); });
        QObject::connect(m, &M::serverSupportGroupWaterMarkChange, this,
                         [this](bool v) { lines << QStringLiteral("watermark %1").arg(v); });
        QObject::connect(m, &M::serverSupportWorkspaceChange, this,
                         [this](bool v) { lines << QStringLiteral("workspace %1").arg(v); });
        QObject::connect(m, &M::allSyncFetched, this, [this] { lines << "allSyncFetched"; });
        QObject::connect(m, &M::fetchAllBotInfoResult, this,
                         [this](QString, int code, QString text) {
                             lines << QStringLiteral("bots result %1 %2").arg(code).arg(text);
                         });
        QObject::connect(m, &M::peersContactsFetched, this,
                         [this] { lines << "contacts fetched"; });
    }
    QStringList starting(const QString &prefix) const {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
};

// The version record and the format marker of the closed account database, read by
// Python: leveldb through plyvel, SM4-CBC through python3-cryptography, the stored value
// (type, null flag, length, bytes) and the seven big-endian unsigned 64-bit versions
// through struct. "versions... marker", or "absent", or the error.
inline QString storedVersions(const QString &jid) {
    static const char code[] = R"(
import struct, sys, plyvel
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
key = bytes.fromhex(sys.argv[2])
db = plyvel.DB(sys.argv[1], create_if_missing=False)
def value(name):
    v = db.get(name.encode())
    if v is None:
        return None
    d = Cipher(algorithms.SM4(key[:16]), modes.CBC(key[16:])).decryptor()
    p = d.update(v) + d.finalize()
    return p[:-p[-1]]
record = value('sync:version:' + sys.argv[3])
marker = value('sync:db:version:' + sys.argv[3])
db.close()
if record is None:
    print('absent')
    sys.exit(0)
kind, null, size = struct.unpack('>IbI', record[:9])
assert kind == 12 and null == 0 and size == len(record) - 9, (kind, null, size)
versions = struct.unpack('>7Q', record[9:])
kind, null, number = struct.unpack('>Ibi', marker)
assert kind == 2 and null == 0
print(' '.join(str(v) for v in versions), number)
)";
    const QString path = Local::DB::infoDBPath(jid);
    const TestSupport::PythonResult r =
        TestSupport::runPython(QString::fromLatin1(code),
                               {path, QString::fromLatin1(QByteArray(32, '\x5a').toHex()), jid});
    return r.ok ? QString::fromUtf8(r.output).trimmed() : QStringLiteral("python: ") + r.error;
}

} // namespace SyncTest
