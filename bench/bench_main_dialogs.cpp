// The chat list: painting one screen of a 10,000-chat list beside one screen of a 100-chat
// list (goal: at most 1.5x, the rows painted are found from the cached row, not by a walk
// from the top), and the filter of 10,000 contacts by "an" beside the peer registry's match
// of the same key alone (goal: at most 2x, the list adds little to the registry's search).
// Over an account database: the stored-message search of "ab" over 100,000 stored messages
// beside a plain QString::contains scan of the same texts (goal: at most 3x), and the
// column's background load of 2,000 stored chats (task queue, worker, rows) beside reading
// the same chats from the database alone (goal: at most 2x).

#include "main/dialogs/dialogsinner.h"
#include "main/dialogs/dialogswidget.h"

#include "BenchRatio.h"
#include "core/settings.h"
#include "files/SessionDataTaskServices.h"
#include "session/registry/Dialog.h"
#include "session/registry/Messages.h"
#include "storage/localdb.h"
#include "support/ChatListWorld.h"
#include "support/StoredChats.h"
#include "support/fakes/FakeDialogPreview.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/animation/animation.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kWidth = 350;
constexpr int kScreen = 600;

// A list of `chats` chats (and as many contacts), each with a last message.
struct Session {
    TestSupport::ChatListWorld world;
    TestSupport::CallLog log;
    TestSupport::FakeDialogsHost host{&log};
    TestSupport::ScopedDialogsHost useHost{&host};
    TestSupport::FakeDialogPreview preview;
    TestSupport::ScopedDialogPreview usePreview{&preview};
    QWidget parent;
    std::unique_ptr<DialogsInner> list;

    explicit Session(int chats) {
        parent.resize(kWidth, kScreen);
        list = std::make_unique<DialogsInner>(&parent, &host);
        list->resize(kWidth, list->height());
        world.host.list = list.get();
        const QStringList first = {"anna", "ben", "carl", "dana", "erik", "fran", "gus", "hana"};
        QStringList contacts;
        for (int i = 0; i < chats; ++i) {
            const QString name = QStringLiteral("u%1").arg(1000 + i);
            world.addUser(name, first[i % first.size()] + QStringLiteral(" %1").arg(i));
            History *h = world.history(name);
            h->setLastMessage(
                h->addToHistory(world.message(name + "-last", name, 1700000000 + i, "hello")),
                true);
            contacts << name;
        }
        Xmpp::peerData()->setContacts(contacts, false);
    }
    ~Session() {
        world.host.list = nullptr;
        list.reset();
    }
};

// One screen from the middle of the list, as a scrolled repaint asks.
void paintScreen(benchmark::State &state, int chats) {
    Session session(chats);
    QImage canvas(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const int top = qMax(0, session.list->height() / 2 - kScreen / 2);
    for (auto _ : state) {
        Painter p(&canvas);
        p.translate(0, -top);
        session.list->paintRegion(p, QRegion(0, top, kWidth, kScreen), false);
    }
}

void BM_PaintScreenOf10000(benchmark::State &state) { paintScreen(state, 10000); }
void BM_PaintScreenOf100(benchmark::State &state) { paintScreen(state, 100); }

void BM_ListFilter10000(benchmark::State &state) {
    Session session(10000);
    for (auto _ : state) {
        session.list->onFilterUpdate(QStringLiteral("an"), true);
        benchmark::DoNotOptimize(session.list->filteredList().size());
    }
}

void BM_RegistryFilter10000(benchmark::State &state) {
    Session session(10000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Xmpp::peerData()->filterPeerByKey(QStringLiteral("an")).size());
    }
}

BENCHMARK(BM_PaintScreenOf10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreenOf100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListFilter10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryFilter10000)->Unit(benchmark::kMillisecond);

// ---- Over an account database.

constexpr int kStoredChats = 2000;
constexpr int kStoredPerChat = 50; // 100,000 messages
const QString kStoredAccount = QStringLiteral("u100@bench");

// The account's databases in a folder of their own, written once, opened for each benchmark.
struct StoredAccount {
    QTemporaryDir dir;
    QStringList texts; // every stored message's text, for the reference scan

    StoredAccount() {
        QDir::setCurrent(dir.path());
        if (!Local::DB::initDB(kStoredAccount, QByteArray(32, '\x42'))) return;
        Xmpp::setSelf(QLatin1String(TestSupport::kChatListSelf));
        TestSupport::writeStoredChats(kStoredChats, kStoredPerChat);
        Xmpp::setSelf(QString());
        Local::DB::closeDB();
    }
    void open() {
        if (!Local::DB::initDB(kStoredAccount, QByteArray(32, '\x42')))
            qFatal("the benchmark's account database does not open");
        Xmpp::setSelf(QLatin1String(TestSupport::kChatListSelf));
        Xmpp::peerData()->load();
    }
    void close() {
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
        Xmpp::setSelf(QString());
        Local::DB::closeDB();
    }
};

StoredAccount &storedAccount() {
    static StoredAccount account;
    return account;
}

// Every stored message read into the registry, as a session holds them after reading its chats.
void readAllStored() {
    for (int i = 0; i < kStoredChats; ++i)
        for (int k = 0; k < kStoredPerChat; ++k)
            Xmpp::messageData()->message(
                QStringLiteral("%1-m%2").arg(TestSupport::storedChatName(i)).arg(k));
}

void BM_StoredSearch100000(benchmark::State &state) {
    StoredAccount &account = storedAccount();
    account.open();
    readAllStored();
    int total = 0;
    for (auto _ : state) {
        total = 0;
        benchmark::DoNotOptimize(Xmpp::messageData()->searchMessages(
            QStringLiteral("ab"), QString(), QString(), DialogsWidget::kSearchPage, total, true));
    }
    state.counters["found"] = total;
    account.close();
}

void BM_ContainsScan100000(benchmark::State &state) {
    StoredAccount &account = storedAccount();
    account.open();
    readAllStored();
    QStringList texts;
    for (int i = 0; i < kStoredChats; ++i)
        for (int k = 0; k < kStoredPerChat; ++k)
            if (Xmpp::Message *m = Xmpp::messageData()->message(
                    QStringLiteral("%1-m%2").arg(TestSupport::storedChatName(i)).arg(k)))
                texts << m->content();
    int total = 0;
    for (auto _ : state) {
        total = 0;
        for (const QString &text : qAsConst(texts))
            if (text.contains(QLatin1String("ab"), Qt::CaseInsensitive)) ++total;
        benchmark::DoNotOptimize(total);
    }
    state.counters["found"] = total;
    account.close();
}

// The column's load from an emptied message registry: the worker reads the chats from the
// database, the rows are made on this thread.
void BM_ColumnLoad2000(benchmark::State &state) {
    StoredAccount &account = storedAccount();
    const bool mode = cSecurityMode();
    cSetSecurityMode(true);
    SessionDataTaskServices data;
    DataTaskServices *previous = setDataTaskServices(&data);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        account.open();
        auto world = std::make_unique<TestSupport::ChatListWorld>();
        TestSupport::CallLog log;
        TestSupport::FakeDialogsHost host{&log};
        TestSupport::ScopedDialogsHost useHost{&host};
        QWidget parent;
        parent.resize(kWidth, kScreen);
        auto column = std::make_unique<DialogsWidget>(&parent, &host);
        column->resize(kWidth, kScreen);
        world->host.list = column->list();
        state.ResumeTiming();
        column->loadDialogs(false);
        // Waits in the event loop as the application does. The timed form of processEvents
        // drops WaitForMoreEvents and spins, taking the worker's core when pinned to one.
        while (column->dialogsLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rows = column->dialogsList().list.count;
        state.PauseTiming();
        world->host.list = nullptr;
        column.reset();
        world.reset();
        account.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    setDataTaskServices(previous);
    cSetSecurityMode(mode);
}

// The same chats read from the database alone: the entries with their last messages.
void BM_DatabaseRead2000(benchmark::State &state) {
    StoredAccount &account = storedAccount();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        account.open();
        state.ResumeTiming();
        const QMap<QString, Xmpp::Dialog *> dialogs = Xmpp::messageData()->lastDialogs(true);
        rows = dialogs.size();
        qDeleteAll(dialogs);
        state.PauseTiming();
        account.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_StoredSearch100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsScan100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnLoad2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseRead2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("BM_PaintScreenOf10000", "BM_PaintScreenOf100");
    reporter.printTimeRatio("BM_ListFilter10000", "BM_RegistryFilter10000");
    reporter.printTimeRatio("BM_StoredSearch100000", "BM_ContainsScan100000");
    reporter.printTimeRatio("BM_ColumnLoad2000", "BM_DatabaseRead2000");
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
