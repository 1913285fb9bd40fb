// Older history behind a long block of entries that store nothing: a person at the top of a
// chat whose newest message stands above 1,900 messages its sender destroyed, and below them
// the chat's first 30. Measured from the person's request (the scroll to the top) until the
// chat's first message is stored, through the real session manager, its IQ engine and the
// pulled-history thread; the service is scripted in the same process (the session fixture of
// the tests answers each page request as the local service does: every entry of the asked
// numbers, the destroyed ones with their state). The reference is the same person's request
// in an honest chat, whose page below holds the first message: one page, with the same pause
// before a person's request. Printed last: the ratio, the time in seconds behind the block
// and the requests it took (the pages holding something, one here, plus those passed over).
// A run that does not reach the first message ends the program with exit status 1, the runs
// after it skipped.

#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/registry/Messages.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"

#include "BenchRatio.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

using namespace Xmpp;

namespace {

constexpr int kHonest = 30;
constexpr int kDestroyed = 1900;
constexpr int kRepetitions = 3;
// A pull that asks nothing more for this long, with every page answered, has ended.
constexpr qint64 kIdleMs = 2000;

// A received plain text of u2 with its number, as the service keeps it.
QString storedText(int seq) {
    const QString id = QStringLiteral("b%1").arg(seq);
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;id=%1;"
                       "security=plain;timestamp=%2;seqNo=%3;with=u1@im.test")
            .arg(id)
            .arg(1700000000000LL + qint64(seq) * 1000)
            .arg(seq),
        QStringLiteral("text %1").arg(seq),
        QStringLiteral("type='chat' id='%1' from='u2@im.test/pc' to='u1@im.test'").arg(id));
}

// The service's answer to a page request of a chat whose numbers above `honest` are destroyed.
wire::ChatSessionMessageGetResponse pageOf(const wire::ChatSessionMessageGetRequest &asked,
                                           int honest) {
    wire::ChatSessionMessageGetResponse answer;
    answer.mutable_result()->set_return_code(0);
    const qint64 high = qint64(asked.messageseqno());
    for (qint64 seq = high; seq > high + asked.len() && seq >= 1; --seq) {
        wire::IMMessage *m = answer.add_msgs();
        // Each entry under its own uid, as the service files it: a stanza whose uid is not its
        // entry's is refused as filed under another one.
        m->set_id(QStringLiteral("b%1").arg(seq).toStdString());
        m->set_seqno(quint64(seq));
        m->set_timestamp(1);
        m->set_content(storedText(int(seq)).toStdString());
        m->set_status(seq > honest ? wire::Deleted : wire::Readed);
        m->set_security(false);
    }
    return answer;
}

// One person's request at the top of the chat (its oldest shown message `oldest`) until the
// chat's first message is stored, with the service answering every page: seconds, and the
// requests sent. Negative seconds: it did not get there, within a minute, or it stopped asking
// (every page answered and none asked for kIdleMs) before it got there.
double reachFirst(int oldest, int honest, int *requests) {
    TrafficTest::BundledSession session;
    session.giveBundle(QStringLiteral("u2"));
    peerData()->peer(QStringLiteral("u2"))->setFirstSeqNo(1);
    QElapsedTimer clock;
    clock.start();
    if (!session.fx.manager->fetchSessionOldHistoryMsg(QStringLiteral("u2"), oldest, 20)) return -1;
    int answered = 0;
    qint64 lastAnswer = 0;
    while (!messageData()->message(QStringLiteral("b1")) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QList<TestSupport::SentStanza> pages;
        for (const TestSupport::SentStanza &s : session.fx.iqs())
            if (s.element == QLatin1String("sessionmessage")) pages << s;
        if (answered == pages.size() && clock.elapsed() - lastAnswer > kIdleMs) {
            std::fprintf(stderr, "the pull stopped after %d requests without the first message\n",
                         answered);
            break;
        }
        for (; answered < pages.size(); ++answered) {
            const TestSupport::SentStanza &page = pages[answered];
            (void)session.fx.answerResult(
                page, pageOf(page.payload<wire::ChatSessionMessageGetRequest>(), honest));
            lastAnswer = clock.elapsed();
        }
    }
    *requests = answered;
    return messageData()->message(QStringLiteral("b1")) ? clock.elapsed() / 1000.0 : -1;
}

int g_blockRequests = 0;
double g_blockSeconds = -1;
bool g_unreached = false; // a run did not reach the first message: the program fails

// Behind the block: the newest is number 1,931.
void BM_BehindDestroyedBlock(benchmark::State &state) {
    if (g_unreached) {
        state.SkipWithError("an earlier run did not reach the first message");
        return;
    }
    for (auto _ : state) {
        int requests = 0;
        const double seconds = reachFirst(kHonest + kDestroyed + 1, kHonest, &requests);
        if (seconds < 0) {
            g_unreached = true;
            state.SkipWithError("the first message was not reached");
            return;
        }
        state.SetIterationTime(seconds);
        if (g_blockSeconds < 0 || seconds < g_blockSeconds) g_blockSeconds = seconds;
        g_blockRequests = requests;
    }
}
BENCHMARK(BM_BehindDestroyedBlock)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

// The reference: an honest chat whose oldest shown message is number 21.
void BM_HonestPage(benchmark::State &state) {
    if (g_unreached) {
        state.SkipWithError("an earlier run did not reach the first message");
        return;
    }
    for (auto _ : state) {
        int requests = 0;
        const double seconds = reachFirst(21, 20, &requests);
        if (seconds < 0) {
            g_unreached = true;
            state.SkipWithError("the first message was not reached");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_HonestPage)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_unreached) {
        std::fprintf(stderr, "a run did not reach the chat's first message\n");
        return 1;
    }
    reporter.printTimeRatio("BM_BehindDestroyedBlock/iterations:1/repeats:3/manual_time",
                            "BM_HonestPage/iterations:1/repeats:3/manual_time");
    std::printf("behind %d destroyed entries: the first message in %.2f s, %d requests\n",
                kDestroyed, g_blockSeconds, g_blockRequests);
    return 0;
}
