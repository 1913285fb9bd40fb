#pragma once

// The topic side panel's test world (header only; each tst_*.cpp is its own program): the
// real message database with a group conversation of three days, "#plan" messages among
// others (one from a member the peer registry no longer knows), history items of fixed
// heights (30 a message, 20 a day row), and the real data services, counted and gated.

#include "files/SessionDataTaskServices.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "main/sidehistoryinner.h"
#include "session/registry/RegistryFixture.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/ScopedInstall.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace SideBarWorld {

using namespace TestSupport;

inline constexpr int kMsg = 30, kDate = 20; // the test items' heights
inline const QString kGroup = QStringLiteral("u1_1");

inline qint64 at(int day, int hour, int minute, int second = 0, int ms = 0) {
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(hour, minute, second, ms), Qt::UTC)
        .toMSecsSinceEpoch();
}

// The real queries, counted; a gate holds the worker inside a query while it is closed.
class CountingServices : public SessionDataTaskServices {
public:
    QVector<QString> loadTopicMessages(const QString &topic, const QString &from,
                                       int count) override {
        loads.fetchAndAddOrdered(1);
        pass();
        return SessionDataTaskServices::loadTopicMessages(topic, from, count);
    }
    QString exportTopicHistory(const QString &peer, const QString &topic,
                               const QString &path) override {
        exports.fetchAndAddOrdered(1);
        pass();
        return SessionDataTaskServices::exportTopicHistory(peer, topic, path);
    }
    void close() {
        release.tryAcquire(release.available());
        gated = true;
    }
    void open() {
        gated = false;
        entered.tryAcquire(entered.available());
        release.release(100);
    }

    QAtomicInt loads = 0, exports = 0;
    std::atomic<bool> gated{false};
    QSemaphore entered, release;

private:
    void pass() {
        if (!gated) return;
        entered.release();
        release.acquire();
    }
};

using ScopedData = ScopedInstall<DataTaskServices, &setDataTaskServices>;

// The conversation: the group's stored messages (uid, sender, time, text); u9 was a member
// only in memory and is gone from the peer registry since.
struct Line {
    const char *uid;
    const char *src;
    qint64 time;
    const char *text;
};
inline const Line kLines[] = {
    {"m01", "u2", at(0, 9, 0), "#plan kick-off on Monday"},
    {"m02", "u3", at(0, 10, 30), "lunch?"},
    {"m03", "u3", at(0, 11, 15, 30, 250), "#plan draft is in the wiki"},
    {"m04", "u9", at(1, 8, 0), "#plan from a stranger"},
    {"m05", "u2", at(1, 14, 45), "#planning is another topic"},
    {"m06", "u1", at(2, 16, 20), "#plan \u6700\u7EC8\u7248\u672C ready"},
    {"m07", "u2", at(2, 17, 5, 0, 123), "#plan ok"},
};

// The database, the history layer (items of fixed heights) and the real data services.
struct World {
    RegistryTest::Account account;
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    CallLog log;
    HistoryWorld::RecordingHost host{&log};
    HistoryWorld::ScopedHost useHost{&host};
    HistoryWorld::TestFactory factory;
    std::unique_ptr<HistoryWorld::ScopedFactory> useFactory =
        std::make_unique<HistoryWorld::ScopedFactory>(&factory);
    HistoryWorld::RecordingServices services{&log};
    HistoryWorld::ScopedServices useServices{&services};
    CountingServices data;
    ScopedData useData{&data};
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<HistoryWorld::ScopedHistoryRegistry> useHistories =
        std::make_unique<HistoryWorld::ScopedHistoryRegistry>(histories.get());

    World() {
        Xmpp::User passing(QStringLiteral("u9"));
        passing.setAutoSave(false);
        passing.setNickname(QStringLiteral("Passer-by"));
        Xmpp::peerData()->addUser(&passing, false);
        Xmpp::peerData()->group(kGroup)->setMembers({"u1", "u2", "u3", "u9"});
        for (const Line &line : kLines) store(kGroup, line.uid, line.src, line.time, line.text);
        // The registry read again from the database: without u9, who was never stored.
        Xmpp::Peers *peers = Xmpp::peerData();
        peers->clear();
        peers->setContacts({"u2"}, false);
        peers->setJoinedGroups({kGroup}, false);
        peers->load();
    }
    ~World() {
        data.open();
        histories.reset();
        useHistories.reset();
    }
    static void store(const QString &with, const QString &uid, const QString &src, qint64 time,
                      const QString &text) {
        RegistryTest::Spec s;
        s.uid = uid;
        s.with = with;
        s.src = src;
        s.time = quint64(time);
        s.content = text;
        s.received = src != QLatin1String("u1");
        RegistryTest::store(s);
    }
    // `count` "#plan" messages in the chat with u2, a minute apart, oldest first.
    static void storeMany(int count) {
        for (int i = 0; i < count; ++i) {
            store(QStringLiteral("u2"), QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                  QStringLiteral("u2"), at(0, 8, 0) + i * 60000, QStringLiteral("#plan %1").arg(i));
        }
    }
};

// The rows as "date <yyyy-MM-dd>" and "<uid>".
inline QStringList rowsOf(const SideHistoryInner *list) {
    QStringList rows;
    for (const QString &key : list->rowKeys()) {
        rows << (list->isDateRow(key)
                     ? QStringLiteral("date ") + list->row(key)->date().date().toString(Qt::ISODate)
                     : key);
    }
    return rows;
}

inline const QStringList kPlanRows{"date 2026-03-01", "m01", "m03", "date 2026-03-02", "m04",
                                   "date 2026-03-03", "m06", "m07"};

} // namespace SideBarWorld
