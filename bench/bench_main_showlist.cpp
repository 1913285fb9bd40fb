// The directory lists' show list: unfolding one department of 300 people and folding it again
// in a tree of 10,000 people in 500 departments, beside the same in a tree of 300 people in 10
// departments (goal: at most 2x, the shown rows are edited in place, never rebuilt); and a
// 300-person page merged into a department that already holds 3,000, beside merging it into
// an empty one (goal: at most 3x).

#include "main/dialogs/organizationshowlist.h"

#include "BenchRatio.h"
#include "session/peer/User.h"

#include <QApplication>
#include <QHash>

#include <memory>

namespace {

// Departments 1..departments under the root, people spread over them evenly.
struct Directory {
    OrganizationShowList show;
    QHash<QString, Xmpp::User *> users;
    int next = 0;

    Directory(int departments, int people) {
        show.setPeerLookup([this](const QString &n) -> Xmpp::Peer * { return users.value(n); });
        for (int d = 1; d <= departments; ++d) {
            auto *node = new OrganizationInnerOrgnization(0, quint64(d), QStringLiteral("D"), 0);
            if (!show.addNewOrganization(node)) delete node;
        }
        show.showTopLevel();
        for (int i = 0; i < people; ++i) add(quint64(1 + i % departments));
        // Every department but the first unfolded, as a browsing user leaves them.
        for (int d = 2; d <= departments; ++d) show.toggle(quint64(d));
        show.requests().clear();
    }
    ~Directory() {
        show.clear();
        qDeleteAll(users);
    }
    void add(quint64 department) {
        const QString name = QStringLiteral("u%1").arg(100000 + next++);
        auto *user = new Xmpp::User(name);
        user->setAutoSave(false);
        user->setDepartmentID(department);
        users.insert(name, user);
        auto *node = new OrganizationInnerPeer(name, {});
        if (!show.addNewUser(node)) delete node;
    }
};

void unfoldAndFold(benchmark::State &state, int departments, int people) {
    Directory directory(departments, people);
    // Department 1 holds people / departments people; give it 300 in both trees.
    for (int i = int(directory.show.department(1)->loadedUserCount()); i < 300; ++i)
        directory.add(1);
    for (auto _ : state) {
        directory.show.toggle(1);
        directory.show.toggle(1);
    }
    state.counters["rows"] = directory.show.shownCount();
}

void BM_UnfoldIn10000(benchmark::State &state) { unfoldAndFold(state, 500, 10000); }
void BM_UnfoldIn300(benchmark::State &state) { unfoldAndFold(state, 10, 300); }

void mergePage(benchmark::State &state, int already) {
    for (auto _ : state) {
        state.PauseTiming();
        auto directory = std::make_unique<Directory>(1, already);
        directory->show.toggle(1);
        state.ResumeTiming();
        for (int i = 0; i < 300; ++i) directory->add(1);
        state.PauseTiming();
        directory.reset();
        state.ResumeTiming();
    }
}

void BM_MergeInto3000(benchmark::State &state) { mergePage(state, 3000); }
void BM_MergeIntoEmpty(benchmark::State &state) { mergePage(state, 0); }

BENCHMARK(BM_UnfoldIn10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnfoldIn300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeInto3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeIntoEmpty)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("BM_UnfoldIn10000", "BM_UnfoldIn300");
    reporter.printTimeRatio("BM_MergeInto3000", "BM_MergeIntoEmpty");
    benchmark::Shutdown();
    return 0;
}
