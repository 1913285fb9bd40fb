// The session list a sign-in applies, for an account with many chats that each hold unread
// messages from earlier sign-ins (the normal case: unread messages are held until read):
// kChats chats of kUnread received unread messages each, the server listing every chat as
// updated with nothing new and the same unread count. Its handling looks whether each chat's
// held unread messages explain the count: at the first sign-in (or after a change in every
// chat) by walking them, at a sign-in after one that looked by what that look found.
// Beside them, the reference: each chat's held unread messages walked back from the newest,
// loaded from storage as after a start (only the last message of each chat is loaded, as the
// chat list loads it). Printed last: each sign-in's ratio to the walk alone.

#include "BenchRatio.h"

#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>

using namespace Xmpp;

namespace {

constexpr int kChats = 2000;
constexpr int kUnread = 30;
constexpr int kRepetitions = 5;

QString chatName(int i) { return QStringLiteral("u%1").arg(10000 + i); }

struct Fixture {
    InitOpenSSL openssl;
    std::unique_ptr<RegistryTest::ConnectedSession> session;
    QStringList names;
    QByteArray answer; // the session list, Base64
    bool ok = false;

    Fixture() {
        session = std::make_unique<RegistryTest::ConnectedSession>();
        if (!session->account.ok()) return;
        for (int i = 0; i < kChats; ++i) {
            names << chatName(i);
            User u(names.last());
            u.setNickname(QStringLiteral("Nick ") + names.last());
        }
        peerData()->clear();
        peerData()->setContacts(names, false);
        peerData()->load();
        wire::ChangedMessageSyncResponse list;
        list.mutable_result()->set_return_code(0);
        list.mutable_result()->set_description("");
        for (const QString &name : qAsConst(names)) {
            for (int seq = 1; seq <= kUnread; ++seq) {
                RegistryTest::Spec s;
                s.uid = QStringLiteral("%1-%2").arg(name).arg(seq);
                s.with = name;
                s.src = name;
                s.time = quint64(1700000000000LL + seq);
                s.seqNo = seq;
                (void)RegistryTest::store(s);
            }
            wire::ChatSessionInfo *info = list.add_updatedsessionlist();
            info->set_sessionid(QStringLiteral("u1_%1").arg(name).toStdString());
            info->set_username("u1");
            info->set_peername(name.toStdString());
            info->set_type(wire::SingleChat);
            info->set_firstmessageseqno(1);
            info->set_lastmessageseqno(kUnread);
            info->set_unreadcount(kUnread);
            info->set_lastmessage(
                QStringLiteral("<message id='%1-%2'/>").arg(name).arg(kUnread).toStdString());
        }
        const std::string bytes = list.SerializeAsString();
        answer = QByteArray(bytes.data(), int(bytes.size())).toBase64();
        // The count the last sign-in left, which the list repeats.
        for (const QString &name : qAsConst(names)) {
            Peer *p = peerData()->peer(name);
            if (!p || p->lastMessage() != QStringLiteral("%1-%2").arg(name).arg(kUnread)) {
                std::fprintf(stderr, "%s holds no history\n", qPrintable(name));
                return;
            }
            p->setUnreadNumber(kUnread);
        }
        ok = true;
    }

    // As after a start: nothing loaded of the chats but each one's last message.
    void coldCache() {
        messageData()->clear();
        for (const QString &name : qAsConst(names))
            if (const Peer *p = peerData()->peer(name))
                (void)messageData()->message(p->lastMessage());
    }
};

Fixture *fixture = nullptr;

// One sign-in's session list: `fresh` as at the first sign-in of this build, or after a
// change in every chat (nothing kept of an earlier look), else as at a sign-in after one
// that looked (nothing changed in the chats meanwhile).
void sessionList(benchmark::State &state, bool fresh) {
    TestSupport::SessionFixture &fx = fixture->session->fx;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh)
            for (const QString &name : qAsConst(fixture->names))
                (void)Local::DB::removeMessageKey(
                    QString::fromLatin1(Local::DB::Key::HeldLookKey).arg(name));
        fixture->coldCache();
        fx.sent.clear();
        if (!fixture->session->m().fetchSessions()) {
            state.SkipWithError("the session list was not asked");
            break;
        }
        TestSupport::SentStanza request;
        for (const TestSupport::SentStanza &s : fx.iqs())
            if (s.element == QLatin1String("changedmessagesync")) request = s;
        state.ResumeTiming();
        if (!fx.answerText(request, QString::fromLatin1(fixture->answer))) {
            state.SkipWithError("the session list was not taken");
            break;
        }
        state.PauseTiming();
        // Nothing is pulled: every chat holds what the list counts.
        for (const TestSupport::SentStanza &s : fx.iqs())
            if (s.element == QLatin1String("sessionmessage")) {
                state.SkipWithError("a chat was pulled");
                break;
            }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChats);
}

void SessionListFirst(benchmark::State &state) { sessionList(state, true); }
// Runs after SessionListFirst, whose last sign-in looked at every chat.
void SessionListAgain(benchmark::State &state) { sessionList(state, false); }

void HeldWalkReference(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        fixture->coldCache();
        state.ResumeTiming();
        int unread = 0;
        for (const QString &name : qAsConst(fixture->names)) {
            const Peer *p = peerData()->peer(name);
            QString uid = p ? p->lastMessage() : QString();
            for (int i = 0; i < kUnread && !uid.isEmpty(); ++i) {
                const Message *m = messageData()->message(uid);
                if (!m) break;
                if (m->dir() == Message::Recv && m->readState() == Message::Unread) ++unread;
                uid = m->prev();
            }
        }
        if (unread != kChats * kUnread) {
            state.SkipWithError("the walk did not find every held unread message");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChats);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture f;
    if (!f.ok) {
        std::fprintf(stderr, "the fixture could not store the chats\n");
        return 1;
    }
    fixture = &f;
    for (const auto &run : {std::make_pair("SessionListFirst", &SessionListFirst),
                            std::make_pair("SessionListAgain", &SessionListAgain),
                            std::make_pair("HeldWalkReference", &HeldWalkReference)})
        benchmark::RegisterBenchmark(run.first, run.second)
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("chats %d, held unread messages %d each\n", kChats, kUnread);
    const std::string runs = "/iterations:1/repeats:5/real_time";
    reporter.printTimeRatio("SessionListFirst" + runs, "HeldWalkReference" + runs);
    reporter.printTimeRatio("SessionListAgain" + runs, "HeldWalkReference" + runs);
    fixture = nullptr;
    return 0;
}
