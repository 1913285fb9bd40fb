// The receive road for a backlog of secure chat messages: the stanza bytes as they come off
// the stream, read by the client's stream road, sorted by the message manager, parsed and decrypted
// on its worker thread, converted to the stored message and stored as the session stores a received
// message (registered and linked into its chat's history and unread chains, every property written
// to the message database); and the same for a pulled page of older history, which goes
// below the history the live road left in the chat. Beside each, the crypto work alone for
// the same messages (head SM4, signature check, chain key, message keys, HMAC, body SM4).
// Printed last: the same-run ratios and the least time the 1,000 live messages take.
// Each iteration takes a fresh batch of messages (fresh ids), since a stored message is
// not converted twice.

#include "crypto/EncryptManager.h"
#include "crypto/keybundle.h"
#include "protocol/payloadKeyBundle.h"
#include "protocol/payloadMessageSync.h"
#include "session/message/ChatMessage.h"
#include "session/message/E2EMessageDecryption.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/receivePulledSessionMsgThread.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "session/registry/TopicServer.h"
#include "storage/localdb.h"
#include "support/ChatMessageFields.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxOutgoingClient.h"

#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QXmlStreamWriter>

#include <map>
#include <memory>
#include <string>

using namespace Xmpp;

namespace {

constexpr int kBacklog = 1000;
constexpr int kPage = 500;
// The live road runs kLiveRuns times in each of kRepetitions repetitions, each time on a
// batch of its own; the pulled page runs kPages times. The ratios take the least time of
// the repetitions (see BenchRatio.h): on a loaded machine the others measure the load too.
constexpr int kLiveRuns = 3;
constexpr int kRepetitions = 5;
constexpr int kLiveBatches = kLiveRuns * kRepetitions;
constexpr int kPages = 5;
// Server times and sequence numbers: the live backlog is the newest; each pulled page is
// older than everything held (the user scrolls back), its messages oldest first.
constexpr qint64 kLiveTime = 1700000000000LL;
constexpr int kLiveSeq = 100000;

const QString kSelf = QStringLiteral("u1"); // the receiving account (the fixture's own user)
const QString kPeer = QStringLiteral("u2"); // the sending contact

// What the crypto alone needs of one message, taken from its body beforehand.
struct SealedParts {
    QByteArray sealedHead;
    QByteArray content;
    qint32 otkIndex = 0;
    qint32 ratchetCount = 0;
    QByteArray messageMF;
    QByteArray signature;
    QByteArray hmac;
};

struct Fixture {
    InitOpenSSL openssl;
    TestSupport::FakeClientIdentity identity;
    TestSupport::FakeSessionServices services{kSelf, QStringLiteral("example.org")};
    E2EMessageDecryption decryption;
    TestSupport::E2ETwoSides sides;
    std::unique_ptr<RegistryTest::Account> account;
    std::unique_ptr<TestSupport::ScopedKeyBundleManager> onReceiver;
    QList<QStringList> liveBatches;   // stanza XML, kBacklog each
    QList<QByteArray> pulledPages;    // Base64 answers of kPage stanzas each
    QList<QList<SealedParts>> sealed; // the first live batch's crypto parts
    int liveUsed = 0;                 // live batches stored so far, over all repetitions
    bool ok = false;

    Fixture() {
        setClientIdentity(&identity);
        setSessionServices(&services);
        setMessageDecryption(&decryption);
        account = std::make_unique<RegistryTest::Account>();
        sides.generate(kPeer, kSelf, QStringLiteral("u2_1700000000"));
        if (!account->ok()) return;
        int serial = 0;
        for (int b = 0; b < kLiveBatches; ++b)
            liveBatches << sealedBatch(kBacklog, serial, kLiveTime + b * kBacklog,
                                       kLiveSeq + b * kBacklog);
        for (int b = 0; b < kPages; ++b) {
            const int below = (b + 1) * kPage; // page b ends where page b - 1 begins
            QStringList page = sealedBatch(kPage, serial, kLiveTime - below, kLiveSeq - below);
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            answer.mutable_result()->set_description("");
            int seq = 0;
            for (const QString &xml : page) {
                wire::IMMessage *m = answer.add_msgs();
                // The uid, number and time the service keeps beside the stanza: its own.
                TestSupport::setKeptEntry(m, xml, quint64(++seq));
                m->set_content(xml.toStdString());
                m->set_status(wire::Received);
                m->set_security(true);
            }
            const std::string bytes = answer.SerializeAsString();
            pulledPages << QByteArray(bytes.data(), int(bytes.size())).toBase64();
        }
        setSelf(kSelf);
        onReceiver = std::make_unique<TestSupport::ScopedKeyBundleManager>(&sides.sideB);
        sealed << partsOf(liveBatches.first());
        ok = sealed.first().size() == kBacklog;
    }
    ~Fixture() {
        onReceiver.reset();
        account.reset();
        setMessageDecryption(nullptr);
        setSessionServices(nullptr);
        setClientIdentity(nullptr);
    }

    // `count` secure texts from the contact, one after the other on the contact's send
    // chain, as the server delivers them to the own account: with server times and sequence
    // numbers counting up from the given ones.
    QStringList sealedBatch(int count, int &serial, qint64 firstTime, int firstSeq) {
        TestSupport::ScopedKeyBundleManager onSender(&sides.sideA);
        setSelf(kPeer);
        QStringList out;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("m%1").arg(++serial);
            Message m(id);
            m.setAutoSave(false);
            m.setContent(QStringLiteral("Backlog message %1: the meeting moved to 15:00, "
                                        "agenda and notes attached.")
                             .arg(serial));
            m.setSrc(kPeer);
            m.setWith(kSelf);
            m.setTimestamp(QString::number(firstTime + i));
            m.setType(Message::Text);
            m.setDir(Message::Send);
            m.setSecurity(true);
            std::unique_ptr<ChatMessage> wire(m.dump());
            if (!wire || wire->body().isEmpty()) break;
            wire->setFrom(QStringLiteral("u2@example.org/pc"));
            wire->setTo(QStringLiteral("u1@example.org/desktop"));
            wire->setSeqNo(QString::number(firstSeq + i));
            QString xml;
            QXmlStreamWriter writer(&xml);
            wire->toXml(&writer);
            out << xml;
        }
        return out;
    }

    static QList<SealedParts> partsOf(const QStringList &stanzas) {
        QList<SealedParts> out;
        const QByteArray headKey = KeyBundleManager::shareInstance()->headKey(kSelf, kPeer);
        for (const QString &xml : stanzas) {
            QDomDocument doc;
            if (!doc.setContent(xml, true)) break;
            const QString body =
                doc.documentElement().firstChildElement(QStringLiteral("body")).text();
            const wire::E2EMessage envelope = protobuf::KeyBundle::e2eMessageFrom(body.toUtf8());
            SealedParts p;
            p.sealedHead = QByteArray(envelope.head().data(), int(envelope.head().size()));
            p.content =
                QByteArray(envelope.messagecontent().data(), int(envelope.messagecontent().size()));
            QByteArray record;
            if (!EncryptManager::decryptHead_ECDH(p.sealedHead, record, headKey)) break;
            const wire::E2EMessageHead head = protobuf::KeyBundle::e2eMessageHeadFrom(record);
            p.otkIndex = qint32(head.otkindex());
            p.ratchetCount = qint32(head.ratchetcount());
            p.messageMF = QByteArray(head.message_mf().data(), int(head.message_mf().size()));
            p.signature =
                QByteArray(head.message_signature().data(), int(head.message_signature().size()));
            p.hmac = QByteArray(head.message_hmac().data(), int(head.message_hmac().size()));
            out << p;
        }
        return out;
    }
};

Fixture *fixture = nullptr;

const int kRead = 16 * 1024;
const QByteArray kServerHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                 "xmlns:stream='http://etherx.jabber.org/streams' id='s1' "
                                 "from='example.org' version='1.0'>";

// The client's stream, fed bytes directly, handing every stanza to the message manager.
class StreamRoad : public JxOutgoingClient {
public:
    explicit StreamRoad(XmppMessageManager *manager) : m_manager(manager) {}
    using JxOutgoingClient::handleStart;
    using JxOutgoingClient::parseReceived;

protected:
    void handleStanza(const QDomElement &element) override {
        if (!element.isNull()) (void)m_manager->handleStanza(element);
    }

private:
    XmppMessageManager *m_manager;
};

// The crypto of the receive road alone: head, signature, chain key, message keys, HMAC and
// body; the number of messages that opened.
int openAll(const QList<SealedParts> &parts) {
    KeyBundleManager *keys = KeyBundleManager::shareInstance();
    int opened = 0;
    for (const SealedParts &p : parts) {
        QByteArray record, hmac, plain, key, iv, mac;
        const QByteArray headKey = keys->headKey(kSelf, kPeer);
        opened += EncryptManager::decryptHead_ECDH(p.sealedHead, record, headKey) &&
                  EncryptManager::checkSignature(p.content, p.signature) &&
                  EncryptManager::calculateMsgEncryptKey(
                      keys->receiveChainKey(kSelf, kPeer, p.otkIndex, p.ratchetCount), p.messageMF,
                      key, iv, mac) &&
                  EncryptManager::calculateHMAC(p.content, mac, hmac) && hmac == p.hmac &&
                  EncryptManager::decryptData_v_sm4(p.content, plain, key, iv);
    }
    return opened;
}

// Live stanzas: the manager sorts them and its worker parses and decrypts them; each
// message it hands on is converted and written to the database as the session does.
void ReceiveRoadOurs(benchmark::State &state) {
    for (auto _ : state) {
        if (fixture->liveUsed >= kLiveBatches) {
            state.SkipWithError("every live batch was used: run the live road as registered");
            break;
        }
        const int batch = ++fixture->liveUsed;
        const QStringList &stanzas = fixture->liveBatches.at(batch - 1);
        XmppMessageManager manager;
        int stored = 0;
        int secure = 0;
        QEventLoop loop;
        QObject::connect(&manager, &XmppMessageManager::messageReceived, [&](ChatMessage *wire) {
            // As the session stores a message it has not seen: converted, its topic
            // recorded, registered and linked into its chat.
            // Each of the two steps is one database write, as there.
            auto *m = new Message(wire->uniqueId());
            {
                Local::DB::MessageWriteBatch batch;
                (void)m->parse(wire);
                (void)batch.commit();
            }
            secure += m->security() && !m->content().isEmpty();
            if (m->type() == Message::Text)
                (void)TopicServer::shareInstance()->checkAndAddValidTopic(m->content(), true);
            Messages *messages = messageData();
            {
                Local::DB::MessageWriteBatch batch;
                messages->addMessage(m->with(), m);
                messages->cacheMessage(m->with(), m);
                (void)batch.commit();
            }
            if (++stored == kBacklog) loop.quit();
        });
        // Off the stream as the client reads it: the server's bytes in 16 KiB reads through
        // the stream road, each stanza handed to the manager as the client hands it on.
        StreamRoad stream(&manager);
        stream.handleStart();
        stream.parseReceived(kServerHeader);
        const QByteArray bytes = stanzas.join(QString()).toUtf8();
        for (int i = 0; i < bytes.size(); i += kRead) stream.parseReceived(bytes.mid(i, kRead));
        if (stored < kBacklog) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (stored != kBacklog || secure != kBacklog) {
            state.SkipWithError("not every message was decrypted and stored");
            break;
        }
        const Peer *chat = peerData()->peer(kPeer);
        const Message *newest = chat ? messageData()->message(chat->lastMessage()) : nullptr;
        if (!newest || newest->seqNo() != kLiveSeq + batch * kBacklog - 1) {
            state.SkipWithError("the backlog did not end up in its chat");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBacklog);
}

// The crypto alone for the same secure messages.
void ReceiveCryptoReference(benchmark::State &state) {
    const QList<SealedParts> &parts = fixture->sealed.first();
    for (auto _ : state) {
        const int opened = openAll(parts);
        if (opened != kBacklog) {
            state.SkipWithError("the reference did not open every message");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBacklog);
}

// A pulled page of older history, decoded, decrypted and stored on the pull's thread.
void PulledPageOurs(benchmark::State &state) {
    int batch = 0;
    for (auto _ : state) {
        const Peer *chat = peerData()->peer(kPeer);
        if (!chat || chat->lastMessage().isEmpty()) {
            state.SkipWithError("the page goes below the live road's history: run both");
            break;
        }
        QByteArray bytes = fixture->pulledPages.at(batch % kPages);
        const QString firstId =
            QStringLiteral("m%1").arg(kLiveBatches * kBacklog + batch * kPage + 1);
        ++batch;
        receivePulledSessionMsgThread thread;
        thread.setParam(bytes);
        thread.setChatMsgRequestType(2);
        thread.start();
        thread.wait();
        const Message *first = messageData()->message(firstId);
        if (!first || first->content().isEmpty()) {
            state.SkipWithError("the page was not stored");
            break;
        }
        // Scrolled back: the page's oldest message is now the oldest of the chat.
        if (!first->prev().isEmpty() || first->next().isEmpty()) {
            state.SkipWithError("the page did not go below the history held");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPage);
}

void PulledCryptoReference(benchmark::State &state) {
    // The same crypto for half the backlog: a page is 500 messages of the same kind.
    const QList<SealedParts> parts = fixture->sealed.first().mid(0, kPage);
    for (auto _ : state) {
        const int opened = openAll(parts);
        if (opened != kPage) {
            state.SkipWithError("the reference did not open every message");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPage);
}

// Keeps the least time per iteration of the live road as well, to print it beside its goal,
// and the names the runs came under (they tell the iterations and repetitions).
class ReceiveReporter : public TimeKeepingReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const std::string family = name.substr(0, name.find('/'));
            names[family] = name;
            if (family == "ReceiveRoadOurs" && (liveMs < 0 || run.GetAdjustedRealTime() < liveMs))
                liveMs = run.GetAdjustedRealTime();
        }
        TimeKeepingReporter::ReportRuns(runs);
    }
    void printRatio(const std::string &ours, const std::string &reference) const {
        const auto a = names.find(ours), b = names.find(reference);
        if (a != names.end() && b != names.end()) printTimeRatio(a->second, b->second);
    }
    std::map<std::string, std::string> names; // benchmark family to run name
    double liveMs = -1;                       // in the benchmark's unit, milliseconds
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture f;
    if (!f.ok) {
        std::fprintf(stderr, "the fixture could not seal the messages\n");
        return 1;
    }
    fixture = &f;
    benchmark::RegisterBenchmark("ReceiveRoadOurs", ReceiveRoadOurs)
        ->Iterations(kLiveRuns)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ReceiveCryptoReference", ReceiveCryptoReference)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PulledPageOurs", PulledPageOurs)
        ->Iterations(kPages)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("PulledCryptoReference", PulledCryptoReference)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond);
    ReceiveReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.liveMs >= 0)
        std::printf("time for %d live messages: %.1f ms (goal: under 1000 ms)\n", kBacklog,
                    reporter.liveMs);
    reporter.printRatio("ReceiveRoadOurs", "ReceiveCryptoReference");
    reporter.printRatio("PulledPageOurs", "PulledCryptoReference");
    fixture = nullptr;
    return 0;
}
