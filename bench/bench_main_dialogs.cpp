// The chat list: painting one screen of a 10,000-chat list beside one screen of a 100-chat
// list (goal: at most 1.5x, the rows painted are found from the cached row, not by a walk
// from the top), and the filter of 10,000 contacts by "an" beside the peer registry's match
// of the same key alone (goal: at most 2x, the list adds little to the registry's search).

#include "main/dialogs/dialogsinner.h"

#include "BenchRatio.h"
#include "support/ChatListWorld.h"
#include "support/fakes/FakeDialogPreview.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/animation/animation.h"

#include <QApplication>
#include <QImage>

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
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
