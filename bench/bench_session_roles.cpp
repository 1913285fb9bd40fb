// A group's pulled history judged by the roles at each push's place: a group of 500 members
// whose older history brings 2,000 role changes (managers made and unmade by the owner,
// members leaving and coming back) and 500 settings pushes of members (the muted switch),
// each counting only where its sender was a manager and then kept in the record of switches,
// and among them 100 members' texts marked for attention, each mark judged by the roles and
// switches at its place and again by the changes pulled after it, in pages of 20 as the
// older-history road pulls them (its thread, its page batch, the record written with the
// page), oldest page first and newest page first. Beside each, the reference: the same pages
// with the 2,000 role changes replaced by pushes that change no role (the owner renaming the
// group), so that only the judging by role changes and their record differ. The service's
// entries are stamped with one moment, as those of a burst are. Meanwhile another thread, as
// the manager's
// thread does, takes a live role change of another group every 2 ms, which waits for the same
// locks: the longest a live push took is printed beside the ratios.
// Each iteration is a fresh group (its own pushes, tips and record).

#include "protocol/DeploymentSettings.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/receivePulledSessionMsgThread.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "session/sync/GroupRoleHistory.h"
#include "session/sync/PushSupport.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "storage/localdb.h"
#include "support/fakes/FakeSessionServices.h"

#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace Xmpp;

namespace {

constexpr int kMembers = 500; // the own user, the owner and 498 others
constexpr int kRoleChanges = 2000;
constexpr int kSettings = 500;
constexpr int kMarkEvery = 25; // pushes between two marked texts
constexpr int kPage = 20;
constexpr int kIterations = 3;
const QString kDomain = QStringLiteral("im.test");
const QString kOwner = QStringLiteral("u2");

QString member(int i) { return QStringLiteral("u%1").arg(i + 1); } // u1 is the own user
QString room(const QString &group, const QString &occupant = QString()) {
    return group + QStringLiteral("@conference.") + kDomain +
           (occupant.isEmpty() ? QString() : QLatin1Char('/') + occupant);
}
QString userJid(const QString &name) { return name + QLatin1Char('@') + kDomain; }

// The push as the service keeps it in the group's history: its number and time after it.
QString kept(const QString &from, const QString &id, const QString &inner, int seqNo) {
    return QStringLiteral(
               "<message xmlns='jabber:client' from='%1' id='%2'>%3<properties "
               "xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'><property><name>"
               "message.prop.timestamp</name><value type='string'>%4</value></property>"
               "<property><name>message.prop.seqNo</name><value type='string'>%5</value>"
               "</property></properties></message>")
        .arg(from, id, inner)
        .arg(1700000000000LL + seqNo)
        .arg(seqNo);
}

QString settingsPush(const QString &group, const QString &id, const QString &sender,
                     wire::MucRoomUpdatePresenceMessage m, int seqNo,
                     const QString &extra = QString()) {
    m.mutable_update_fields()->set_mucroommname(group.toStdString());
    m.set_versioncode(1);
    m.set_listversioncode(1);
    const QString json = QStringLiteral("{\"name\":\"%1\",\"protoinfo\":\"%2\"}")
                             .arg(group, QString::fromLatin1(protobuf::base64ByteArrayFrom(&m)));
    return kept(room(group, sender), id,
                QStringLiteral("<x xmlns='http://jabber.org/protocol/muc#roomupdate'><roominfo>"
                               "%1</roominfo>%2</x>")
                    .arg(json, extra),
                seqNo);
}

QString rename(const QString &group, const QString &id, const QString &sender, int seqNo) {
    wire::MucRoomUpdatePresenceMessage m;
    m.mutable_update_fields()->set_subject("Renamed");
    return settingsPush(group, id, sender, m, seqNo);
}

QString managerPush(const QString &group, const QString &id, const QString &who, bool made,
                    int seqNo) {
    wire::MucRoomUpdatePresenceMessage m;
    if (made) m.mutable_update_fields()->add_mucroommanagers(who.toStdString());
    else m.mutable_update_fields()->set_emptymucroommanagers(true);
    return settingsPush(
        group, id, kOwner, m, seqNo,
        QStringLiteral("<item jid='%1' affiliation='%2'/>")
            .arg(userJid(who), made ? QStringLiteral("admin") : QStringLiteral("member")));
}

// A member leaving (role none, reason quit) or coming in (moderator, invited by the owner),
// told by the room's own address.
QString membershipPush(const QString &group, const QString &id, const QString &who, bool gone,
                       int seqNo) {
    const QString item =
        gone ? QStringLiteral("<item affiliation='member' role='none' nickname='Nick' "
                              "jid='%1/pc'><actor jid='%1'/><reason>quit</reason></item>")
                   .arg(userJid(who))
             : QStringLiteral("<item affiliation='member' role='moderator' nickname='Nick' "
                              "jid='%1/pc'><actor jid='%2'/><reason>invite</reason></item>")
                   .arg(userJid(who), userJid(kOwner));
    return kept(room(group), id,
                QStringLiteral("<x xmlns='http://jabber.org/protocol/muc#user'>%1</x>").arg(item),
                seqNo);
}

// A member's text marked for attention, as the room relays it.
QString markedText(const QString &group, const QString &id, const QString &sender, int seqNo) {
    QString properties;
    const QStringList pairs{"type",
                            "message.prop.type.chat",
                            "im.msgtype",
                            "text",
                            "chattype",
                            "group",
                            "id",
                            id,
                            "security",
                            "plain",
                            "seqNo",
                            QString::number(seqNo),
                            "timestamp",
                            QString::number(1700000000000LL + seqNo),
                            "with",
                            room(group),
                            "attention",
                            "1",
                            "attentionsender",
                            userJid(sender)};
    for (int i = 0; i < pairs.size(); i += 2)
        properties += QStringLiteral("<property><name>message.prop.%1</name><value "
                                     "type='string'>%2</value></property>")
                          .arg(pairs[i], pairs[i + 1]);
    return QStringLiteral("<message xmlns='jabber:client' type='groupchat' id='%1' from='%2' "
                          "to='%3'><body>hello</body><properties "
                          "xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'>%4"
                          "</properties></message>")
        .arg(id, room(group, sender), userJid(member(0)), properties);
}

QString entryId(const QString &group, int place) {
    return QStringLiteral("%1-%2").arg(group).arg(place);
}

// The places of the marked texts: after every kMarkEvery pushes.
bool marksPlace(int place) { return place % (kMarkEvery + 1) == 0; }
constexpr int kPlaces = (kRoleChanges + kSettings) * (kMarkEvery + 1) / kMarkEvery;

// The group's history, place by place (seqNo 1 on): every fifth push a member's switch,
// the others role changes (each member in turn made a manager, unmade, gone, come back) or,
// in the reference, the owner's renames; a member's marked text after every 25 pushes.
QStringList history(const QString &group, bool roleChanges) {
    QStringList pushes;
    int change = 0, setting = 0, pushed = 0;
    for (int place = 1; place <= kPlaces; ++place) {
        const QString id = entryId(group, place);
        if (marksPlace(place)) {
            pushes << markedText(group, id, member(2 + (place * 37) % (kMembers - 2)), place);
            continue;
        }
        if (++pushed % 5 == 0) {
            const QString sender = member(2 + (setting++ * 37) % (kMembers - 2));
            wire::MucRoomUpdatePresenceMessage m;
            m.mutable_update_fields()->set_only_owner_voice(setting % 2 == 0);
            pushes << settingsPush(group, id, sender, m, place);
            continue;
        }
        const int round = change / (kMembers - 2);
        const QString who = member(2 + change % (kMembers - 2));
        ++change;
        if (!roleChanges) pushes << rename(group, id, kOwner, place);
        else if (round % 4 < 2) pushes << managerPush(group, id, who, round % 4 == 0, place);
        else pushes << membershipPush(group, id, who, round % 4 == 2, place);
    }
    return pushes;
}

// The pages of an older-history answer each, oldest page first or newest page first; the
// entries of a page by place, each under its own uid as the service files them.
QList<QByteArray> pages(const QString &group, const QStringList &pushes, bool newestFirst) {
    QList<QByteArray> out;
    for (int first = 0; first < pushes.size(); first += kPage) {
        wire::ChatSessionMessageGetResponse answer;
        answer.mutable_result()->set_return_code(0);
        int seq = first;
        for (const QString &xml : pushes.mid(first, kPage)) {
            wire::IMMessage *m = answer.add_msgs();
            m->set_id(entryId(group, seq + 1).toStdString());
            m->set_seqno(quint64(++seq));
            m->set_timestamp(1);
            m->set_content(xml.toStdString());
            m->set_status(wire::Received);
        }
        out << protobuf::base64ByteArrayFrom(&answer);
    }
    if (newestFirst) std::reverse(out.begin(), out.end());
    return out;
}

void storeGroup(const QString &name, int members) {
    Group g{name};
    g.setNickname(QStringLiteral("Room"));
    g.setOwner(kOwner);
    QStringList list;
    for (int i = 0; i < members; ++i) list << member(i);
    g.setMembers(list);
    g.setMemberHide(false);
}

// The live road's side: a role change of its own group every 2 ms until stopped, each timed
// whole (the locks it waits for and its own judging and record).
class LivePushes {
public:
    explicit LivePushes(const QString &group) : m_group(group) {}
    void start() {
        m_stop = false;
        m_thread = std::thread([this] {
            Group *group = peerData()->group(m_group);
            for (int k = 0; group && !m_stop; ++k) {
                const GroupRoleChange change{
                    1000000 + k,
                    k % 2 ? GroupRoleChange::ManagerUnmade : GroupRoleChange::ManagerMade,
                    member(3),
                    QString(),
                    -1,
                    QString()};
                QElapsedTimer took;
                took.start();
                Push::noteLiveRoleChange(*group, change);
                const qint64 ns = took.nsecsElapsed();
                if (ns > m_longestNs) m_longestNs = ns;
                ++m_pushes;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    int pushes() const { return m_pushes; }

private:
    QString m_group;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longestNs{0};
    std::atomic<int> m_pushes{0};
};

struct Fixture {
    // The service's addresses: a room's pushes are told from the service by them.
    TestSupport::FakeSessionServices services{member(0), kDomain};
    std::unique_ptr<RegistryTest::Account> account;
    int groups = 100; // numbers apart from the account's own group u1_1
    double longestLiveMs = 0;
    int livePushes = 0;

    Fixture() {
        setSessionServices(&services);
        account = std::make_unique<RegistryTest::Account>();
        DeploymentSettings::setNamespaceBase(QStringLiteral("https://im.ops.test"));
        setSelf(member(0));
    }
    ~Fixture() {
        account.reset();
        setSessionServices(nullptr);
    }
};

Fixture *fixture = nullptr;

// Pulls the group's history page by page on the older-history road, each page on its own
// thread as the manager starts it, with the roles copied first; the tips told, and the marks
// that stand.
int pullPages(const QString &group, const QList<QByteArray> &answers, int *marks) {
    int tips = 0;
    *marks = 0;
    for (QByteArray bytes : answers) {
        receivePulledSessionMsgThread thread;
        thread.setParam(bytes);
        thread.setChatMsgRequestType(2);
        thread.setOlderHistoryPeer(group);
        thread.setPulledGroup(XmppInfoSyncManager::pulledGroupOf(group));
        // What is not a tip goes on to the manager, which takes it; here it is let go.
        QObject::connect(
            &thread, &receivePulledSessionMsgThread::chatDomRequested, &thread,
            [](QDomElement *element, int) { delete element; }, Qt::DirectConnection);
        thread.start();
        thread.wait();
    }
    for (int place = 1; place <= kPlaces; ++place) {
        if (!marksPlace(place)) continue;
        const Message *entry = messageData()->messageIn(group, entryId(group, place));
        *marks += entry && entry->attention();
    }
    // Each iteration's group is a fresh one: every tip in its history is one of these pages'.
    for (const QString &key : RegistryTest::history(group)) {
        const Message *m = messageData()->message(key);
        tips += m && m->type() == Message::Tips;
    }
    return tips;
}

void PulledPages(benchmark::State &state, bool roleChanges, bool newestFirst) {
    int tips = 0;
    int marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString group = QStringLiteral("u1_%1").arg(++fixture->groups);
        const QString live = QStringLiteral("u1_%1").arg(++fixture->groups);
        storeGroup(group, kMembers);
        storeGroup(live, 8);
        const QList<QByteArray> answers = pages(group, history(group, roleChanges), newestFirst);
        LivePushes pushes(live);
        pushes.start();
        state.ResumeTiming();
        tips = pullPages(group, answers, &marks);
        state.PauseTiming();
        pushes.stop();
        fixture->longestLiveMs = std::max(fixture->longestLiveMs, pushes.longestMs());
        fixture->livePushes += pushes.pushes();
        XmppInfoSyncManager::forgetPulledPushes();
        messageData()->clear();
        state.ResumeTiming();
        if (tips == 0) {
            state.SkipWithError("no pulled push told its tip");
            break;
        }
    }
    state.counters["tips"] = tips;
    state.counters["marks"] = marks;
    // What the store holds of the last group's role and switch changes, read afresh as a
    // program started again reads it.
    if (roleChanges)
        state.counters["stored_changes"] =
            GroupRoleHistory::changes(QStringLiteral("u1_%1").arg(fixture->groups - 1)).size();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture f;
    if (!f.account->ok()) {
        std::fprintf(stderr, "the account's databases did not open\n");
        return 1;
    }
    fixture = &f;
    for (const bool newestFirst : {false, true}) {
        const char *order = newestFirst ? "NewestFirst" : "OldestFirst";
        benchmark::RegisterBenchmark((std::string("RoleChanges") + order).c_str(), PulledPages,
                                     true, newestFirst)
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("NoRoleChangesReference") + order).c_str(),
                                     PulledPages, false, newestFirst)
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *order : {"OldestFirst", "NewestFirst"}) {
        const std::string suffix = "/iterations:" + std::to_string(kIterations) + "/real_time";
        reporter.printTimeRatio(std::string("RoleChanges") + order + suffix,
                                std::string("NoRoleChangesReference") + order + suffix);
    }
    std::printf("longest live push while pages were judged: %.1f ms (goal: at most 50 ms), "
                "of %d\n",
                f.longestLiveMs, f.livePushes);
    benchmark::Shutdown();
    return 0;
}
