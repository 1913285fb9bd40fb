// The message list of one chat: one screen repainted in the middle of a chat of 100,000 loaded
// messages beside the same over 100 (goal: at most 1.5x, the walk touches only the rows the
// repaint meets, found from the cached current item), and 1,000 item lookups under a moving
// pointer over the same two chats (goal: at most 3x, each lookup steps from the cached
// position). Over account databases: opening a chat whose first page of 50 is read from a
// store of 100,000 messages beside one of 1,000 (goal: at most 1.5x, a page is read from
// the last message backwards and costs no walk over the store).

#include "history/HistoryInner.h"

#include "BenchRatio.h"
#include "core/settings.h"
#include "files/SessionDataTaskServices.h"
#include "history/ListWorld.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "storage/localdb.h"
#include "support/ShownWindow.h"
#include "support/StoredChats.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/animation/animation.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <leveldb/db.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kScreen = 600;
constexpr int kPerDay = 100;
constexpr int kLowScreen = 120;

// A chat screen with a list over `count` loaded messages (30 px each, a day separator every
// 100), the view in the middle; the main window with its content exists, as painting needs.
struct Loaded {
    HistoryWorld::World world;
    TestSupport::FakeWindowScreens screens{&world.log};
    TestSupport::ScopedWindowScreens useScreens{&screens};
    TestSupport::ShownWindow shown;
    std::vector<std::unique_ptr<Xmpp::Message>> messages;
    std::unique_ptr<ListWorld::RecordingChatScreen> screen;
    ScrollArea *scroll = nullptr;
    HistoryInner *list = nullptr;
    History *history = nullptr;

    explicit Loaded(int count) {
        world.addUser(QStringLiteral("u1"));
        history = world.histories->findOrInsert(QStringLiteral("u1"), 0);
        const qint64 start = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<Xmpp::Message>(QStringLiteral("m%1").arg(i));
            m->setWith(QStringLiteral("u1"));
            m->setSrc(QStringLiteral("u1"));
            m->setTimestamp(
                QString::number(start + (i / kPerDay) * 86400000LL + (i % kPerDay) * 60000LL));
            m->setDir(Xmpp::Message::Recv);
            m->setReadState(Xmpp::Message::Read);
            history->addNewMessage(m.get(), NewMessageLast);
            messages.push_back(std::move(m));
        }
        screen = std::make_unique<ListWorld::RecordingChatScreen>(&world.log);
        screen->resize(kWidth, kScreen);
        scroll = new ScrollArea(screen.get(), st::historyScroll, false);
        scroll->setGeometry(0, 0, kWidth, kScreen);
        list = new HistoryInner(screen.get(), scroll, history);
        scroll->setWidget(list);
        screen->show();
        list->recountMsgHeight(nullptr);
        list->updateListViewSize(false, false, true, false, 0);
        scroll->scrollToY(list->height() / 2);
    }
    ~Loaded() {
        delete list;
        screen.reset();
        world.histories.reset();
    }
    int top() const { return scroll->scrollTop(); }
};

void paintScreen(benchmark::State &state, int count) {
    Loaded chat(count);
    QImage image(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const QRegion screen(QRect(0, chat.top(), kWidth, kScreen));
    for (auto _ : state) {
        chat.list->render(&image, QPoint(), screen, QWidget::RenderFlags());
        benchmark::DoNotOptimize(image.constBits());
    }
    // Rows drawn per repaint: the same on both chats.
    qint64 draws = 0;
    for (const HistoryBlock *block : chat.history->blockss())
        for (const HistoryItem *item : block->items)
            draws += static_cast<const HistoryWorld::TestItem *>(item)->draws;
    state.counters["rowsDrawn"] = double(draws) / double(qMax<qint64>(1, state.iterations()));
}

void BM_PaintScreenOf100000(benchmark::State &state) { paintScreen(state, 100000); }
void BM_PaintScreenOf100(benchmark::State &state) { paintScreen(state, 100); }

// A pointer moving over the screen, as mouse moves and repaints ask.
void lookups(benchmark::State &state, int count) {
    Loaded chat(count);
    const int top = chat.top();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(chat.list->itemByPoint(QPoint(10, top + (i * 37) % kScreen)));
        }
    }
}

void BM_ItemByPointOf100000(benchmark::State &state) { lookups(state, 100000); }
void BM_ItemByPointOf100(benchmark::State &state) { lookups(state, 100); }

// An account database holding one chat (u2000) of `count` stored messages, compacted after
// writing. A message is read property by property and most of a page's reads look for
// properties it never stored; each such miss that consults a second table charges the first,
// and a hundred charges make leveldb compact that table into the next level (here a small
// level-0 table with six level-1 tables, then those with level 2: some 20 MB read and
// written). A store in use pays this once and keeps the result; a store just written starts
// it at every opening and loses it at closing, so it falls into whichever run of rounds lasts
// long enough to finish it, and on one core its thread takes from the page load. Compacting
// leaves the 100,000 messages in 17 tables of level 2 where leveldb's own work after the
// first pages leaves 1 table of level 1 and 17 of level 2: the same walk for a page. The
// store of 1,000 is one table either way.
//
// The storage layer reports a failed write only by its return value, which the message
// registry does not pass on: a store whose writes failed part way (a full disk, a file size
// limit) would open as a chat whose last message is missing, and as the store is written
// once, every round of every repetition would place nothing. So the written store is read
// back before any round, and one that lacks a message ends the case with how many it holds.
struct StoredAccount {
    QString account;
    int count;
    std::string fault; // empty when the store holds every message
    StoredAccount(int messages, const QString &name) : account(name), count(messages) {
        fault = write();
    }
    std::string write() {
        if (!Local::DB::initDB(account, QByteArray(32, '\x42'))) return "the store did not open";
        Xmpp::setSelf(QStringLiteral("u100"));
        TestSupport::writeStoredChats(1, count);
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
        Xmpp::setSelf(QString());
        Local::DB::closeDB();
        for (const QString &path :
             {Local::DB::infoDBPath(account), Local::DB::messageDBPath(account)})
            if (!compact(path)) return "the store did not open for compacting";
        return check();
    }
    std::string check() const {
        if (!Local::DB::initDB(account, QByteArray(32, '\x42'))) return "the store did not reopen";
        const QString chat = TestSupport::storedChatName(0);
        int present = 0;
        for (int k = 0; k < count; ++k)
            present += Xmpp::Message::cached(QStringLiteral("%1-m%2").arg(chat).arg(k)) ? 1 : 0;
        Local::DB::closeDB();
        if (present == count) return std::string();
        return QStringLiteral("the store holds %1 of its %2 messages: a write failed")
            .arg(present)
            .arg(count)
            .toStdString();
    }
    static bool compact(const QString &path) {
        leveldb::DB *raw = nullptr;
        if (!leveldb::DB::Open(leveldb::Options(), QFile::encodeName(path).toStdString(), &raw)
                 .ok())
            return false;
        std::unique_ptr<leveldb::DB> db(raw);
        db->CompactRange(nullptr, nullptr); // returns when the whole key range is compacted
        return true;
    }
};

// Opening the chat from an emptied message registry, as the first opening in a session: the
// first page read on the list's worker from the open database, merged, laid out and placed at
// the end. The view is low enough that the first page leaves it more than three heights from
// the top, so no older page follows in the time.
void firstPage(benchmark::State &state, int count) {
    const QString name = QStringLiteral("u100@im%1.test").arg(count);
    static std::map<int, std::unique_ptr<StoredAccount>> accounts;
    auto &stored = accounts[count];
    if (!stored) stored = std::make_unique<StoredAccount>(count, name);
    if (!stored->fault.empty()) {
        state.SkipWithError(stored->fault.c_str());
        return;
    }
    const bool mode = cSecurityMode();
    cSetSecurityMode(true);
    SessionDataTaskServices data;
    DataTaskServices *previous = setDataTaskServices(&data);
    if (!Local::DB::initDB(name, QByteArray(32, '\x42'))) state.SkipWithError("no database");
    Xmpp::setSelf(QStringLiteral("u100"));
    Xmpp::peerData()->load();
    Xmpp::Peer *peer = Xmpp::peerData()->peer(TestSupport::storedChatName(0));
    const QString last = QStringLiteral("%1-m%2").arg(peer->name()).arg(count - 1);
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Xmpp::messageData()->clear();
        peer->setLastMessage(last);
        auto world = std::make_unique<HistoryWorld::World>();
        History *history = world->histories->findOrInsert(peer->name(), 0);
        history->setNotLoadedAtBottom();
        ListWorld::RecordingChatScreen screen(&world->log);
        screen.resize(kWidth, kLowScreen);
        auto *scroll = new ScrollArea(&screen, st::historyScroll, false);
        scroll->setGeometry(0, 0, kWidth, kLowScreen);
        auto *list = new HistoryInner(&screen, scroll, history);
        scroll->setWidget(list);
        state.ResumeTiming();
        list->readyToShowAt(QString());
        // Waits in the event loop as the interface thread does; a time limit would drop
        // WaitForMoreEvents and spin, taking the worker's core when pinned to one.
        while (!list->isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        loaded = history->getHeight();
        delete list;
        world.reset();
        // World's end empties the peer registry: load it again for the next round.
        Xmpp::peerData()->load();
        peer = Xmpp::peerData()->peer(TestSupport::storedChatName(0));
        state.ResumeTiming();
    }
    state.counters["historyHeight"] = loaded;
    // A round that placed no page measured nothing: no figure, so no ratio, rather than one
    // over an empty list.
    if (loaded <= 0) state.SkipWithError("the first page placed no message");
    Xmpp::messageData()->clear();
    Xmpp::peerData()->clear();
    Xmpp::setSelf(QString());
    Local::DB::closeDB();
    setDataTaskServices(previous);
    cSetSecurityMode(mode);
}

void BM_FirstPageOf100000(benchmark::State &state) { firstPage(state, 100000); }
void BM_FirstPageOf1000(benchmark::State &state) { firstPage(state, 1000); }

BENCHMARK(BM_PaintScreenOf100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreenOf100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemByPointOf100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemByPointOf100)->Unit(benchmark::kMicrosecond);
// Each first-page figure is the best of five repetitions: a round waits on the list's worker,
// so on a shared machine whatever else runs on the core lands in the wall time, and the
// least disturbed run is the fairest comparison of the two stores.
double fastest(const std::vector<double> &v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_FirstPageOf100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstPageOf1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSupport::TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("BM_PaintScreenOf100000", "BM_PaintScreenOf100");
    reporter.printTimeRatio("BM_ItemByPointOf100000", "BM_ItemByPointOf100");
    reporter.printTimeRatio("BM_FirstPageOf100000/repeats:5_min",
                            "BM_FirstPageOf1000/repeats:5_min");
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
