// Adding 100,000 stored messages of 1,000 days at the bottom of a laid-out history beside
// appending as many items of the same test kind to a plain vector with their heights summed.
// Goal: at most 4x (no walk over all blocks per item).

#include "history/History.h"
#include "session/message/Message.h"

#include "BenchRatio.h"
#include "history/HistoryWorld.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

constexpr int kDays = 1000;
constexpr int kPerDay = 100;

// Owns the messages for the whole run; both benchmarks hand out only raw pointers to them.
struct Stored {
    std::vector<std::unique_ptr<Xmpp::Message>> messages;
    Stored() {
        const qint64 start = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        for (int d = 0; d < kDays; ++d) {
            for (int i = 0; i < kPerDay; ++i) {
                auto message =
                    std::make_unique<Xmpp::Message>(QStringLiteral("m%1-%2").arg(d).arg(i));
                message->setWith(QStringLiteral("u1"));
                message->setSrc(QStringLiteral("u1"));
                // Times rise strictly, so each message belongs at the bottom: d = 1, i = 5 gives
                // start + 86,700,000 ms, and a day's last message comes 99 minutes after its
                // first. The LL matters, as 999 * 86400000 does not fit an int.
                message->setTimestamp(QString::number(start + d * 86400000LL + i * 60000LL));
                message->setDir(Xmpp::Message::Recv);
                message->setReadState(Xmpp::Message::Read);
                messages.push_back(std::move(message));
            }
        }
    }
};

// Built on the first call and then shared, so both benchmarks read the same messages.
const Stored &stored() {
    static const Stored made;
    return made;
}

void BM_HistoryAddAtBottom(benchmark::State &state) {
    HistoryWorld::World world;
    world.addUser(QStringLiteral("u1"));
    for (auto _ : state) {
        auto histories = std::make_unique<Histories>();
        // A fresh registry each round keeps the adds from piling onto the previous round's
        // history.
        HistoryWorld::ScopedHistoryRegistry use(histories.get());
        History *history = histories->findOrInsert(QStringLiteral("u1"), 0);
        // The width is set before the first add and equals the one the plain vector's items are
        // resized to.
        history->geomResize(400);
        for (const auto &message : stored().messages) {
            history->addNewMessage(message.get(), NewMessageLast);
        }
        benchmark::DoNotOptimize(history->getHeight());
        // Destroys the histories while their registry is still in use; left to scope exit, the
        // reverse order would end `use` first. Teardown is timed here, as the deletes are in the
        // reference.
        histories.reset();
    }
}

void BM_PlainVectorAppend(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<HistoryItem *> items;
        int height = 0;
        for (const auto &message : stored().messages) {
            auto *item =
                new HistoryWorld::TestItem(nullptr, nullptr, message.get(), HistoryItemMessage);
            item->initDimensions();
            height += item->resize(400);
            items.push_back(item);
        }
        benchmark::DoNotOptimize(height);
        for (HistoryItem *item : items) delete item;
    }
}

} // namespace

BENCHMARK(BM_HistoryAddAtBottom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorAppend)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs the finished run, since the reporter supplies the times, and the names must match the
    // registered ones.
    reporter.printTimeRatio("BM_HistoryAddAtBottom", "BM_PlainVectorAppend");
    benchmark::Shutdown();
    return 0;
}
