// The conference member chooser's filter over 5,000 members with pinyin search characters:
// one keystroke ("z", from nothing) beside a plain QString::contains pass over their display
// names (goal: at most 4x), and the keystroke that extends it ("z" then "zh", which sifts the
// matches of "z" only) beside the first keystroke alone (goal: at most 2x, that is the
// second keystroke costs no more than the first).

#include "boxes/ContactsBox.h"

#include "BenchRatio.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int kMembers = 5000;

// Family names in Chinese (pinyin keys) and Latin names, each with a number.
const char *const kFamilies[] = {"张", "王", "李", "赵", "周", "吴", "Anna", "Zoe", "Hans", "Mia"};

struct Members {
    std::unique_ptr<ContactsInner> list;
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
        list = std::make_unique<ContactsInner>(CreatingVideoConference,
                                               Xmpp::peerData()->addGroup(&group, false));
        list->resize(364, 600);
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
        benchmark::DoNotOptimize(list.filteredNames().size());
    }
}

void BM_ChooserSecondKey(benchmark::State &state) {
    ContactsInner &list = *members().list;
    for (auto _ : state) {
        list.updateFilter(QString());
        list.updateFilter(QStringLiteral("z"));
        list.updateFilter(QStringLiteral("zh"));
        benchmark::DoNotOptimize(list.filteredNames().size());
    }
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
    benchmark::Shutdown();
    members().list.reset();
    Xmpp::peerData()->clear();
    anim::stopManager();
    return 0;
}
