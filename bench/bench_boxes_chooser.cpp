// The conference member chooser's filter over 5,000 members with pinyin search characters:
// one keystroke ("z", from nothing) beside a plain QString::contains pass over their display
// names (goal: at most 4x), and the keystroke that extends it ("z" then "zh", which sifts the
// matches of "z" only) beside the first keystroke alone (goal: at most 2x, that is the
// second keystroke costs no more than the first). The list sits in a scroll area of the
// box's height, as in the box, so that it loads the photos of the rows near the screen only.

#include "boxes/ContactsBox.h"

#include "BenchRatio.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/style/style_core.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int kMembers = 5000;

// Family names in Chinese (pinyin keys) and Latin names, each with a number.
const char *const kFamilies[] = {"张", "王", "李", "赵", "周", "吴", "Anna", "Zoe", "Hans", "Mia"};

struct Members {
    std::unique_ptr<ScrollArea> scroll;
    ContactsInner *list = nullptr; // the scroll area's
    QStringList displayNames;

    Members() {
        Xmpp::setSelf(QStringLiteral("u1"));
        QStringList names{QStringLiteral("u1")};
        for (int i = 0; i < kMembers; ++i) {
            const QString name = QStringLiteral("u%1").arg(1000 + i);
            Xmpp::User user(name);
            user.setAutoSave(false);
            const QString shown = QString::fromUtf8(kFamilies[i % 10]) + QString::number(i);
            user.setNickname(shown);
            Xmpp::peerData()->addUser(&user, false);
            names << name;
            displayNames << shown.toLower();
        }
        Xmpp::Group group(QStringLiteral("u1_1"));
        group.setAutoSave(false);
        group.setNickname(QStringLiteral("All"));
        group.setMembers(names);
        scroll = std::make_unique<ScrollArea>(nullptr, st::boxScroll, true);
        scroll->resize(st::boxWideWidth, st::boxMaxListHeight);
        list =
            new ContactsInner(CreatingVideoConference, Xmpp::peerData()->addGroup(&group, false));
        list->resize(st::boxWideWidth, st::boxMaxListHeight);
        scroll->setWidget(list);
    }
};

Members &members() {
    static Members shared;
    return shared;
}

void BM_ChooserFirstKey(benchmark::State &state) {
    ContactsInner &list = *members().list;
    for (auto _ : state) {
        list.updateFilter(QString());
        list.updateFilter(QStringLiteral("z"));
    }
    state.counters["matches"] = list.filteredNames().size();
}

void BM_ChooserSecondKey(benchmark::State &state) {
    ContactsInner &list = *members().list;
    for (auto _ : state) {
        list.updateFilter(QString());
        list.updateFilter(QStringLiteral("z"));
        list.updateFilter(QStringLiteral("zh"));
    }
    state.counters["matches"] = list.filteredNames().size();
}

void BM_PlainContains(benchmark::State &state) {
    const QStringList &names = members().displayNames;
    const QString key = QStringLiteral("z");
    for (auto _ : state) {
        int found = 0;
        for (const QString &name : names) found += name.contains(key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_ChooserFirstKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooserSecondKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainContains)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("BM_ChooserFirstKey", "BM_PlainContains");
    reporter.printTimeRatio("BM_ChooserSecondKey", "BM_ChooserFirstKey");
    // With --benchmark_repetitions (and --benchmark_enable_random_interleaving on a busy
    // machine), the medians too.
    reporter.printTimeRatio("BM_ChooserFirstKey_median", "BM_PlainContains_median");
    reporter.printTimeRatio("BM_ChooserSecondKey_median", "BM_ChooserFirstKey_median");
    benchmark::Shutdown();
    members().scroll.reset();
    Xmpp::peerData()->clear();
    anim::stopManager();
    return 0;
}
