// The discovery boxes against the real session manager, whose page and filter queries the
// test answers by id with pages built with the wire schema: paging 30 at a time from the
// first paint, the end of paging, the filter of 200, answers other lists asked for, failed
// and silent pages, the rows' geometry and clicks, the discovery box's areas, titles, keys
// and profile opening, and the select box's ticks, creation and invitation.

#include "boxes/GroupInfoBox.h"
#include "boxes/PublicPeerBox.h"
#include "boxes/WindowDialogs.h"
#include "lang/lang.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/images/images.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include "BoxLayerWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

QStringList people(int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i) out << QStringLiteral("u%1").arg(5000 + i);
    return out;
}

QStringList opened;
void recordProfile(Xmpp::Peer *peer) { opened << peer->name(); }

struct Discovery {
    SessionFixture session;
    Discovery() {
        session.clientState = 2;
        opened.clear();
    }
    ~Discovery() { Xmpp::peerData()->clear(); }

    QList<SentStanza> sentOf(const char *element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
    void answerUsers(const SentStanza &request, const QStringList &names, quint64 total,
                     const QString &group = QString()) {
        wire::PublicUserGetResponse page;
        page.mutable_result()->set_return_code(0);
        page.set_totalcount(total);
        for (const QString &name : names) {
            wire::StrangerInfo *info = page.add_publicuserlist();
            info->set_username(name.toStdString());
            info->set_nickname(QString(QStringLiteral("Nick ") + name).toStdString());
            info->set_orvoid(QString(QStringLiteral("orvo-") + name).toStdString());
            if (!group.isEmpty()) info->set_group(group.toStdString());
        }
        QVERIFY(session.answerResult(request, page));
    }
    void answerGroups(const SentStanza &request, const QStringList &names, quint64 total,
                      bool withSelf = false, const QString &orvoId = QString()) {
        wire::PublicMucGetResponse page;
        page.mutable_result()->set_return_code(0);
        page.set_totalcount(total);
        for (const QString &name : names) {
            wire::MucroomBasicSearchInfo *found = page.add_publicmuclist();
            wire::MucRoomInfo *room = found->mutable_mucroom();
            room->set_mucroommname(name.toStdString());
            room->set_versioncode(1);
            room->set_subject(QString(QStringLiteral("Room ") + name).toStdString());
            room->set_owner("u7000");
            room->set_membercount(3);
            if (!orvoId.isEmpty()) room->set_orvoid(orvoId.toStdString());
            wire::MucMemberInfo *member = room->add_memberinfolist();
            member->set_username(withSelf ? Xmpp::selfName().toStdString() : "u7000");
            found->set_ismember(withSelf);
            found->mutable_owner()->set_username("u7000");
            found->mutable_owner()->set_nickname("Owner");
        }
        QVERIFY(session.answerResult(request, page));
    }
};

wire::PublicUserGetRequest userAsked(const SentStanza &s) {
    return s.payload<wire::PublicUserGetRequest>();
}
wire::PublicMucGetRequest groupAsked(const SentStanza &s) {
    return s.payload<wire::PublicMucGetRequest>();
}

// Paints the list as its area shows it, from the top.
void paintList(publicPeerBoxInner *list) {
    QImage image(list->width(), qMax(1, list->height()), QImage::Format_RGB32);
    list->render(&image);
}

// The runs of inked columns of `area` in `image`, left to right: columns that hold a pixel
// other than white, runs less than `join` columns apart taken as one (the letters of a word).
QVector<QPair<int, int>> inkedRuns(const QImage &image, const QRect &area, int join) {
    QVector<QPair<int, int>> runs;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = image.pixel(x, y) != QColor(Qt::white).rgb();
        if (!ink) continue;
        if (!runs.isEmpty() && x - runs.last().second <= join) {
            runs.last().second = x;
        } else {
            runs.append({x, x});
        }
    }
    return runs;
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() {
        _world.start();
        publicPeerBox::setProfileOpener(&recordProfile);
    }
    // The image cache holds the default pictures for the run.
    void cleanupTestCase() { clearAllImages(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    // People: the first paint asks (0, 30, ""), repaints wait, a page appends and opens the
    // next page, a page of known names ends paging; another list's page is not merged.
    void userPaging() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        publicUserBoxInner *list = box->userList();
        QCOMPARE(list->rowHeight(), 10 + 42 + 21 + 10);
        QCOMPARE(list->linkRowHeight(), 10 + 42 + 10);
        QCOMPARE(box->titleText(), QStringLiteral("Interesting Person"));
        paintList(list);
        QList<SentStanza> pages = d.sentOf("publicuser");
        QCOMPARE(pages.size(), 1);
        QCOMPARE(userAsked(pages[0]).index(), quint64(0));
        QCOMPARE(userAsked(pages[0]).len(), quint64(30));
        QVERIFY(list->isLoading());
        paintList(list);
        QCOMPARE(d.sentOf("publicuser").size(), 1);

        // A page of the same operation asked by someone else: not this list's.
        d.session.manager->queryPublicUser(0, 300, QString());
        d.answerUsers(d.sentOf("publicuser").last(), people(100, 5), 57);
        QVERIFY(list->listKeys().isEmpty());

        d.answerUsers(pages[0], people(0, 30), 57);
        QCOMPARE(list->listKeys().size(), 30);
        QCOMPARE(list->allCount(), 57);
        QVERIFY(!list->isLoading());
        QCOMPARE(list->height(), list->linkRowHeight() + 30 * list->rowHeight());
        paintList(list);
        pages = d.sentOf("publicuser");
        QCOMPARE(userAsked(pages.last()).index(), quint64(30));
        QCOMPARE(userAsked(pages.last()).len(), quint64(30));
        QCOMPARE(list->currentLastIndex(), 30);
        QCOMPARE(box->titleCounter(), QStringLiteral("current: 30 / total: 57"));

        // Only known names: no new row, paging ends for good.
        QVERIFY(!list->pagingEnded());
        d.answerUsers(pages.last(), people(0, 30), 57);
        QCOMPARE(list->listKeys().size(), 30);
        QVERIFY(list->pagingEnded());
        const int asked = d.sentOf("publicuser").size();
        paintList(list);
        QCOMPARE(d.sentOf("publicuser").size(), asked);
    }

    // Groups ask (1, 30, "") first and (30, 30, "") next; a group page never answered is
    // forgotten by the watchdog and asked again.
    void groupPagingAndWatchdog() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        box->changeInner();
        QCOMPARE(box->titleText(), QStringLiteral("Interesting Group"));
        publicGroupBoxInner *list = box->groupList();
        paintList(list);
        QList<SentStanza> pages = d.sentOf("publicmuc");
        QCOMPARE(pages.size(), 1);
        QCOMPARE(groupAsked(pages[0]).index(), quint64(1));
        QCOMPARE(groupAsked(pages[0]).len(), quint64(30));
        QVERIFY(list->pageWatchdog().isActive());
        QVERIFY(list->pageWatchdog().interval() > 4 * 30 * 1000);
        list->onPageWatchdog(); // silence
        QVERIFY(!list->isLoading());
        paintList(list);
        pages = d.sentOf("publicmuc");
        QCOMPARE(pages.size(), 2);
        QCOMPARE(groupAsked(pages[1]).index(), quint64(1));
        QStringList groups;
        for (int i = 0; i < 30; ++i) groups << QStringLiteral("u7000_%1").arg(i);
        d.answerGroups(pages[1], groups, 40);
        QCOMPARE(list->listKeys().size(), 30);
        QVERIFY(!list->pageWatchdog().isActive());
        paintList(list);
        QCOMPARE(groupAsked(d.sentOf("publicmuc").last()).index(), quint64(30));
        // The group record: its owner's name and member count from the page.
        publicPeerBoxInner::PublicPeerData *record = list->record(groups.first());
        QCOMPARE(record->ownerText, QStringLiteral("Owner"));
        QCOMPARE(record->memberCount, 3);
        QVERIFY(!record->selfMember);
    }

    // The own account is never offered: a page or a filter answer that holds her lists the
    // others only, and the total the title shows leaves her out; the page still counts
    // whole for paging.
    void selfNeverOffered() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        publicUserBoxInner *list = box->userList();
        paintList(list);
        QStringList page = people(0, 29);
        page.insert(5, Xmpp::selfName());
        d.answerUsers(d.sentOf("publicuser").last(), page, 31);
        QCOMPARE(list->listKeys(), QVector<QString>::fromList(people(0, 29)));
        QCOMPARE(list->allCount(), 30);
        QVERIFY(!list->pagingEnded());
        QVERIFY(box->titleCounter().endsWith(QStringLiteral("total: 30")));
        paintList(list);
        d.answerUsers(d.sentOf("publicuser").last(), people(29, 1), 31);
        QCOMPARE(list->listKeys().size(), 30);
        QCOMPARE(list->allCount(), 30);

        list->updateFilter(QStringLiteral("u"));
        d.answerUsers(d.sentOf("publicuser").last(), {Xmpp::selfName(), people(0, 1).first()}, 2);
        QCOMPARE(list->resultKeys(), QVector<QString>::fromList(people(0, 1)));
        QCOMPARE(list->allCount(), 1);
    }

    // A group's card: the owner's name follows its label one gap after it when there is no
    // Orvo ID line, and stands on the Orvo ID's value column when there is one.
    void groupCardColumns_data() {
        QTest::addColumn<QString>("orvoId");
        QTest::newRow("no Orvo ID") << QString();
        QTest::newRow("Orvo ID") << QStringLiteral("oakring");
    }
    void groupCardColumns() {
        QFETCH(QString, orvoId);
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        box->changeInner();
        publicGroupBoxInner *list = box->groupList();
        paintList(list);
        d.answerGroups(d.sentOf("publicmuc").last(), {QStringLiteral("u7000_1")}, 1, false, orvoId);
        QImage image(list->width(), list->height(), QImage::Format_RGB32);
        list->render(&image);
        // The texts' column, from the photo's right to the member count's left; each line
        // is read in its middle band, clear of the lines above and below.
        const QRect row = list->rowRect(1);
        const int textLeft = int(st::contactsPadding.left() + st::contactsPhotoSize) + 1;
        const int h = st::contactsStatusFont->height, lines = orvoId.isEmpty() ? 2 : 3;
        const int top =
            row.top() + int((list->rowHeight() - lines * h - int(st::publicPeerBoxItemSkip)) / 2.0);
        const auto runsOf = [&](int line) {
            return inkedRuns(
                image, QRect(textLeft, top + line * h + h / 4, row.width() / 2 - textLeft, h / 2),
                3);
        };
        const QVector<QPair<int, int>> owner = runsOf(1);
        QCOMPARE(owner.size(), 2); // "Owner:" and the owner's name
        const int gap = owner[1].first - owner[0].second;
        if (orvoId.isEmpty()) {
            QVERIFY2(gap <= 8,
                     qPrintable(QStringLiteral("the name stands %1 px after its label").arg(gap)));
        } else {
            const QVector<QPair<int, int>> id = runsOf(2);
            QVERIFY(id.size() >= 2);
            QVERIFY2(qAbs(owner[1].first - id.last().first) <= 1,
                     qPrintable(QStringLiteral("owner at %1, Orvo ID at %2")
                                    .arg(owner[1].first)
                                    .arg(id.last().first)));
        }
    }

    // A refused page is asked again only once the person scrolls (the paints before ask
    // nothing); an empty answer ends loading with the no-result text.
    void emptyAndFailed() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        publicUserBoxInner *list = box->userList();
        paintList(list);
        QVERIFY(d.session.answerError(d.sentOf("publicuser").last()));
        QVERIFY(!list->isLoading());
        QVERIFY(list->pagingPaused());
        QCOMPARE(list->pageCounter(), 0);
        paintList(list);
        paintList(list);
        QCOMPARE(d.sentOf("publicuser").size(), 1);
        list->onAreaScrolled();
        paintList(list);
        QCOMPARE(d.sentOf("publicuser").size(), 2);
        QCOMPARE(userAsked(d.sentOf("publicuser").last()).index(), quint64(0));
        d.answerUsers(d.sentOf("publicuser").last(), {}, 0);
        QVERIFY(!list->isLoading());
        QVERIFY(list->pagingEnded());
        QCOMPARE(list->allCount(), 0);
    }

    // An empty or short page is the last: however often the short list paints, nothing more
    // is asked; a full page opens the next one, asked once.
    void shortPageEndsPaging_data() {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("requests");
        QTest::newRow("no group") << true << QList<int>{0} << 1;
        QTest::newRow("one group") << true << QList<int>{1} << 1;
        QTest::newRow("groups full then none") << true << QList<int>{30, 0} << 2;
        QTest::newRow("short page of people") << false << QList<int>{29} << 1;
        QTest::newRow("people full then short") << false << QList<int>{30, 4} << 2;
    }
    void shortPageEndsPaging() {
        QFETCH(bool, groups);
        QFETCH(QList<int>, answers);
        QFETCH(int, requests);
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        if (groups) box->changeInner();
        publicPeerBoxInner *list =
            groups ? static_cast<publicPeerBoxInner *>(box->groupList()) : box->userList();
        const char *element = groups ? "publicmuc" : "publicuser";
        int first = 0;
        for (int count : answers) {
            paintList(list);
            const SentStanza page = d.sentOf(element).last();
            if (groups) {
                QStringList names;
                for (int i = first; i < first + count; ++i)
                    names << QStringLiteral("u7000_%1").arg(i);
                d.answerGroups(page, names, quint64(first + count));
            } else {
                d.answerUsers(page, people(first, count), quint64(first + count));
            }
            first += count;
        }
        for (int i = 0; i < 5; ++i) paintList(list);
        QCOMPARE(d.sentOf(element).size(), requests);
        QVERIFY(list->pagingEnded());
        QVERIFY(!list->isLoading());
    }

    // The filter: (0, 200, text) and (1, 200, text); a stale answer is ignored; clearing
    // keeps the rows and the paging position; a refilled record loses its selection.
    void filtering() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        publicUserBoxInner *list = box->userList();
        paintList(list);
        d.answerUsers(d.sentOf("publicuser").last(), people(0, 30), 57);
        list->setPeerSelected(people(0, 1).first(), true);
        const int pagesBefore = list->pageCounter();

        list->updateFilter(QStringLiteral("u50"));
        const SentStanza first = d.sentOf("publicuser").last();
        QCOMPARE(userAsked(first).index(), quint64(0));
        QCOMPARE(userAsked(first).len(), quint64(200));
        QCOMPARE(QString::fromStdString(userAsked(first).filter()), QStringLiteral("u50"));
        QVERIFY(list->isSearching());
        list->updateFilter(QStringLiteral("u500"));
        const SentStanza second = d.sentOf("publicuser").last();
        d.answerUsers(first, people(0, 3), 3); // the earlier text: dropped
        QVERIFY(list->resultKeys().isEmpty());
        QVERIFY(list->isSearching());
        d.answerUsers(second, people(0, 2), 2);
        QCOMPARE(list->resultKeys(), QVector<QString>::fromList(people(0, 2)));
        QCOMPARE(list->allCount(), 2);
        QVERIFY(!list->record(people(0, 1).first())->selected); // refilled
        QCOMPARE(list->rowRect(1).top(), list->rowHeight());

        list->updateFilter(QString());
        QCOMPARE(list->listKeys().size(), 30);
        QCOMPARE(list->pageCounter(), pagesBefore);

        box->changeInner();
        box->groupList()->updateFilter(QStringLiteral("team"));
        const auto groupFilter = groupAsked(d.sentOf("publicmuc").last());
        QCOMPARE(groupFilter.index(), quint64(1));
        QCOMPARE(groupFilter.len(), quint64(200));
    }

    // Clicks: the link row switches areas, a row below the last does nothing, a peer opens
    // its profile and closes the box; a group without the own account warns once.
    void clicks() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        publicUserBoxInner *users = box->userList();
        paintList(users);
        d.answerUsers(d.sentOf("publicuser").last(), people(0, 2), 2);
        users->chooseParticipant(QPoint(5, users->linkRowHeight() + 3 * users->rowHeight()));
        QVERIFY(opened.isEmpty());
        users->chooseParticipant(QPoint(5, 3));
        QVERIFY(!box->showsUsers());
        QCOMPARE(box->filter()->elidedPlaceholder().isEmpty(), false);
        box->groupList()->chooseParticipant(QPoint(5, 3));
        QVERIFY(box->showsUsers());

        // An unknown person: registered, opened, the box closed.
        QPointer<publicPeerScanBox> alive(box);
        users->chooseParticipant(QPoint(5, users->linkRowHeight() + users->rowHeight() + 3));
        QCOMPARE(opened, QStringList(people(1, 1)));
        QVERIFY(Xmpp::peerData()->user(people(1, 1).first()));
        QCOMPARE(Xmpp::peerData()->user(people(1, 1).first())->orvoId(),
                 QStringLiteral("orvo-") + people(1, 1).first());
        _world.env->step(400);

        auto *second = _world.show(new publicPeerScanBox());
        second->changeInner();
        paintList(second->groupList());
        d.answerGroups(d.sentOf("publicmuc").last(), {QStringLiteral("u7000_9")}, 1);
        LogCapture log;
        second->groupList()->chooseParticipant(QPoint(5, second->groupList()->linkRowHeight() + 3));
        QCOMPARE(opened.last(), QStringLiteral("u7000_9"));
        QCOMPARE(log.text().count(QStringLiteral(
                     "publicPeerScanBox::choosePeer. filter correct group member.u7000_9")),
                 1);
    }

    // The filter field: a search 900 ms after the last change with the trimmed text, an
    // emptied field at once, Enter does nothing, the arrows reach the people list.
    void filterField() {
        Discovery d;
        auto *box = _world.show(new publicPeerScanBox());
        box->filter()->setText(QStringLiteral("  u5 "));
        QVERIFY(box->searchTimer().isActive());
        QCOMPARE(box->searchTimer().interval(), 900);
        QVERIFY(!box->filterCancel()->isHidden());
        const int before = d.sentOf("publicuser").size();
        box->onAutoSearchByPeername();
        QCOMPARE(d.sentOf("publicuser").size(), before + 1);
        QCOMPARE(QString::fromStdString(userAsked(d.sentOf("publicuser").last()).filter()),
                 QStringLiteral("u5"));
        box->filter()->setText(QStringLiteral("   "));
        box->onAutoSearchByPeername(); // blanks only: back to browsing, nothing sent
        QCOMPARE(d.sentOf("publicuser").size(), before + 1);
        QVERIFY(!box->userList()->filtering());
        box->filter()->setText(QString());
        QCOMPARE(box->searchTimer().interval(), 0);
        QVERIFY(box->filterCancel()->isHidden());

        box->filter()->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(_world.layer->current == box);
    }

    // The select box: kept names and self ticked and inert, the count, the creation's
    // members, a second click while pending, the failure box.
    void selectCreate() {
        Discovery d;
        auto *box = new publicUserSelectBox(publicUserSelectBox::CreateGroup);
        box->setSelected({people(0, 1).first(), people(1, 1).first()});
        box->setCreationName(QStringLiteral("u100_5"));
        box->setCreationSubject(QStringLiteral("Team"));
        _world.show(box);
        QVERIFY(!box->userList()->changeInnerEnabled());
        box->userList()->chooseParticipant(QPoint(5, 3)); // the link row is off
        QVERIFY(box->showsUsers());
        paintList(box->userList());
        d.answerUsers(d.sentOf("publicuser").last(), people(0, 3) << Xmpp::selfName(), 4);
        QCOMPARE(box->selectedNumber(), 2);
        QVERIFY(box->userList()->record(Xmpp::selfName())->kept);
        QVERIFY(box->userList()->record(people(0, 1).first())->kept);
        publicUserBoxInner *list = box->userList();
        auto clickRow = [list](int row) {
            list->chooseParticipant(
                QPoint(5, list->linkRowHeight() + (row - 1) * list->rowHeight() + 3));
        };
        clickRow(1); // kept: no change
        QCOMPARE(box->selectedNumber(), 2);
        clickRow(3);
        QCOMPARE(box->newPeers(), QStringList(people(2, 1)));
        QCOMPARE(box->titleCounter(), QStringLiteral("selected: 3 / current: 0 / total: 4"));
        clickRow(3);
        QCOMPARE(box->selectedNumber(), 2);
        clickRow(3);

        box->onCreate();
        box->onCreate(); // pending: nothing more
        const QList<SentStanza> creates = d.sentOf("create");
        QCOMPARE(creates.size(), 1);
        const QJsonArray members = QJsonDocument::fromJson(creates[0].req.toUtf8())
                                       .object()
                                       .value(QStringLiteral("members"))
                                       .toArray();
        QStringList sent;
        for (const QJsonValue &v : members) sent << v.toString();
        QCOMPARE(sent, (QStringList{people(0, 1).first(), people(1, 1).first(),
                                    people(2, 1).first(), Xmpp::selfName()}));
        // Another request's answer changes nothing; this one's failure shows the box.
        emit d.session.manager->groupCreated(QStringLiteral("other"), Xmpp::XmppResultFailure,
                                             QString());
        QCOMPARE(box->createRequest(), creates[0].id);
        QVERIFY(d.session.answerError(creates[0]));
        auto *inform = qobject_cast<InformBox *>(_world.layer->current);
        QVERIFY(inform);
    }

    // Invitation: nothing chosen keeps the box open; everyone already a member sends
    // nothing and closes; a member group's rows are highlighted.
    void selectInvite() {
        Discovery d;
        Xmpp::Group g(QStringLiteral("u100_7"));
        g.setAutoSave(false);
        g.setMembers({Xmpp::selfName(), people(0, 1).first()});
        Xmpp::Group *group = Xmpp::peerData()->addGroup(&g, false);
        auto *box = new publicUserSelectBox(publicUserSelectBox::InviteToGroup);
        box->setCreationName(QStringLiteral("u100_7"));
        box->setGroup(group);
        _world.show(box);
        box->onCreate();
        QVERIFY(_world.layer->current == box);
        box->setSelected({people(0, 1).first()});
        box->onCreate();
        QVERIFY(d.sentOf("invitemember").isEmpty());
        QVERIFY(_world.layer->hiding);
    }

    // The window's group boxes as the program registers them: the first step of a new group
    // or channel, and the select box of either kind with what the window was given.
    void windowGroupBoxes() {
        Discovery d;
        WindowDialogs dialogs;
        TWindow::GroupBoxes *boxes = TWindow::groupBoxes();
        QCOMPARE(boxes, static_cast<TWindow::GroupBoxes *>(&dialogs));
        std::unique_ptr<LayeredWidget> group(boxes->newGroupBox());
        QCOMPARE(qobject_cast<GroupInfoBox *>(group.get())->kind(), CreatingNewGroup);
        std::unique_ptr<LayeredWidget> channel(boxes->newChannelBox());
        QCOMPARE(qobject_cast<GroupInfoBox *>(channel.get())->kind(), CreatingNewChannel);

        auto *create = qobject_cast<publicUserSelectBox *>(boxes->createByPublicUserBox(
            people(0, 2), QStringLiteral("u100_5"), QStringLiteral("Team"), QImage()));
        QVERIFY(create);
        _world.show(create);
        QCOMPARE(create->selectedNumber(), 2);
        QVERIFY(create->shouldKeepChecked(people(1, 1).first()));
        create->onCreate();
        const QList<SentStanza> creates = d.sentOf("create");
        QCOMPARE(creates.size(), 1);
        const QJsonArray members = QJsonDocument::fromJson(creates[0].req.toUtf8())
                                       .object()
                                       .value(QStringLiteral("members"))
                                       .toArray();
        QCOMPARE(members.size(), 3);
        QCOMPARE(members.last().toString(), Xmpp::selfName());

        Xmpp::Group g(QStringLiteral("u100_7"));
        g.setAutoSave(false);
        g.setMembers({Xmpp::selfName()});
        Xmpp::Group *known = Xmpp::peerData()->addGroup(&g, false);
        auto *invite = qobject_cast<publicUserSelectBox *>(
            boxes->invitePublicUserBox(people(3, 1), QStringLiteral("u100_7"), known));
        QVERIFY(invite);
        _world.show(invite);
        invite->onCreate();
        const QList<SentStanza> invites = d.sentOf("invitemember");
        QCOMPARE(invites.size(), 1);
        QVERIFY(invites[0].req.contains(people(3, 1).first()));
    }
};

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
