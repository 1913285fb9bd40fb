// A whole chat's remote destroy in a chat of 50,000 stored messages, half of them the own
// account's: what the window's thread does when this device asks for it (the marks of the
// own messages asked), when another device of the own account asked for it (its request
// passed on here), and when the peer's receipt of it arrives (what it confirms), beside the
// reference, a plain read of the chat's keys from the store, in the same run. Each of ours
// must stay under 100 ms on the window's thread; the program prints the ratios and the times.
// Last, once, the store's removal of the own messages the receipt confirms (the chat screen's
// part), slice by slice as the chat screen takes it, with the slowest slice's time.

#include "BenchRatio.h"

#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "support/ChatMessageFields.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"

#include "session/message/FakeControlSink.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kMessages = 50000;
constexpr int kSlice = 500; // as the chat screen's removal takes them
constexpr quint64 kFirstTime = 1600000000000ULL;
const QString kPeer = QStringLiteral("u2");

struct Fixture {
    TestSupport::FakeClientIdentity identity;
    TestSupport::FakeSessionServices services{QStringLiteral("u1"), QStringLiteral("example.org")};
    std::unique_ptr<RegistryTest::Account> account;
    Xmpp::XmppMessageManager manager;
    TestSupport::FakeControlSink sink;
    bool ok = false;

    Fixture() {
        Xmpp::setClientIdentity(&identity);
        Xmpp::setSessionServices(&services);
        account = std::make_unique<RegistryTest::Account>();
        if (!account->ok()) return;
        manager.setStanzaWriter([](const JxStanza &) { return true; });
        manager.setControlSink(&sink);
        // Oldest first, every other one the own account's, all read.
        for (int i = 0; i < kMessages; ++i) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("m%1").arg(i);
            s.src = i % 2 ? QStringLiteral("u1") : kPeer;
            s.received = false;
            s.time = kFirstTime + quint64(i) * 1000;
            s.seqNo = i + 1;
            RegistryTest::store(s);
        }
        ok = Xmpp::messageData()->historyOldestFirst(kPeer).size() == kMessages;
        // The registry holds nothing loaded, as after a sign-in.
        Xmpp::messageData()->clear();
    }
    ~Fixture() {
        account.reset();
        Xmpp::setSessionServices(nullptr);
        Xmpp::setClientIdentity(nullptr);
    }

    void dispatch(const QString &kind, const QString &from, const QString &body,
                  const QString &stamp) {
        auto m = QSharedPointer<Xmpp::ChatMessage>::create();
        QDomDocument doc;
        const QString props = QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=%1;id=u-%1;"
                                             "timestamp=%2;with=u2@example.org")
                                  .arg(kind, stamp);
        const QString xml = TestSupport::stanza(
            props, body, QStringLiteral("type='chat' id='s-%1' from='%2'").arg(kind, from));
        if (!doc.setContent(xml, true)) return;
        m->parse(doc.documentElement());
        manager.handleCtrlMessage(m);
        sink.calls.clear();
    }
};

Fixture *gFixture = nullptr;

// This device asks: the own messages the chat holds now are marked.
void WholeChatAsk_ours(benchmark::State &state) {
    for (auto _ : state) {
        Xmpp::XmppManager::markWholeChatDestroyAsked(kPeer);
        state.PauseTiming();
        Xmpp::messageData()->clear();
        state.ResumeTiming();
    }
}

// Another device of the own account asked, at a later time each round.
void OwnDeviceAsk_ours(benchmark::State &state) {
    quint64 stamp = kFirstTime + quint64(kMessages) * 1000;
    for (auto _ : state) {
        gFixture->dispatch(QStringLiteral("jid_remote_destroy"),
                           QStringLiteral("u1@example.org/phone"), QStringLiteral("u1@example.org"),
                           QString::number(++stamp));
        state.PauseTiming();
        Xmpp::messageData()->clear();
        state.ResumeTiming();
    }
}

// The peer confirms the whole chat's destroy.
void WholeChatReceipt_ours(benchmark::State &state) {
    for (auto _ : state) {
        gFixture->dispatch(QStringLiteral("jid_destroy_all_receipts"),
                           QStringLiteral("u2@remotedestroy.example.org"),
                           QStringLiteral("u2@example.org"), QStringLiteral("1700000000000"));
        state.PauseTiming();
        Xmpp::messageData()->clear();
        state.ResumeTiming();
    }
}

// The reference: the chat's keys, read from the store.
void ChatKeys_reference(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Xmpp::messageData()->historyOldestFirst(kPeer));
        state.PauseTiming();
        Xmpp::messageData()->clear();
        state.ResumeTiming();
    }
}

void configure(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(false);
}
BENCHMARK(WholeChatAsk_ours)->Apply(configure);
BENCHMARK(OwnDeviceAsk_ours)->Apply(configure);
BENCHMARK(WholeChatReceipt_ours)->Apply(configure);
BENCHMARK(ChatKeys_reference)->Apply(configure);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Fixture fixture;
    if (!fixture.ok) {
        std::fprintf(stderr, "the chat of %d messages could not be written\n", kMessages);
        return 1;
    }
    gFixture = &fixture;
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string reference = "ChatKeys_reference/iterations:3/repeats:3";
    for (const char *ours : {"WholeChatAsk_ours", "OwnDeviceAsk_ours", "WholeChatReceipt_ours"}) {
        const std::string name = std::string(ours) + "/iterations:3/repeats:3";
        reporter.printTimeRatio(name, reference);
        const double time = reporter.time(name), base = reporter.time(reference);
        if (time >= 0 && base > 0)
            std::printf("%s on the window's thread, %d messages: %.3f ms (budget 100 ms), "
                        "%.6f of the reference\n",
                        ours, kMessages, time, time / base);
    }
    std::printf("%s: %.3f ms\n", reference.c_str(), reporter.time(reference));

    // The chat screen's part of the receipt: the store removes the own messages it confirms,
    // a slice of the chain per turn of the window's thread, as the chat screen does.
    const Xmpp::User *user = Xmpp::peerData()->user(kPeer);
    const Xmpp::Peer *chat = Xmpp::peerData()->peer(kPeer);
    const quint64 upTo = user ? user->remoteDestroyAskedUpTo() : 0;
    QSet<QString> seen;
    QString from = chat ? chat->lastMessage() : QString();
    double slowest = 0, total = 0;
    int slices = 0;
    while (!from.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        from = Xmpp::messageData()->removeSenderSlice(kPeer, QStringLiteral("u1"), upTo + 1, from,
                                                      kSlice, &seen);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
        ++slices;
    }
    std::printf("the store's removal of the %d own messages confirmed: %d slices of %d "
                "messages on the window's thread, slowest %.3f ms (budget 100 ms), %.1f ms in "
                "all\n",
                kMessages / 2, slices, kSlice, slowest, total);
    gFixture = nullptr;
    return 0;
}
