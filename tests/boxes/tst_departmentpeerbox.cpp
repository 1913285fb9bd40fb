// The department public peer box against the real session manager and the small
// organisation: its count of the people without a department, a department opened to its
// people (pages of 30 of that department only, a refused page asked again), the row of the
// people without a department browsing department 0, the organisation-wide search, the
// profile link, Back, select all and the add-friends report by nickname.

#include "boxes/DepartmentPublicUserBoxInner.h"
#include "boxes/OrganizationPeerBox.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"
#include "xmpp/JxClient.h"

#include "BoxLayerWorld.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// Kept at file level because recordProfile() is handed over as a plain function and cannot capture
// anything.
QStringList opened;
void recordProfile(Xmpp::Peer *peer) { opened << peer->name(); }

struct Box {
    // Declared before the organisation, so it is built first and destroyed last.
    SessionFixture session;
    OrganizationFixture organization;
    Box() { session.clientState = 2; }
    // Keeps the order of sending, so last() is the newest request of that kind. Calling first() or
    // last() on an empty result is not allowed.
    QList<SentStanza> sentOf(const char *element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
    // `total` is the count the server claims for the whole query and may differ from the number of
    // users in the page: the count request is answered with no users and a total of 4.
    void answer(const SentStanza &request, const QStringList &users, quint64 department,
                quint64 total) {
        wire::PublicUserDepartmentResponse page;
        page.mutable_result()->set_return_code(0);
        page.set_totalcount(total);
        // The answer also carries the department directory, repeated here as the manager holds it
        // now.
        for (const DepartmentInfo &d : DepartmentManager::shareInstance()->departments()) {
            wire::Department *record = page.add_department();
            record->set_departmentid(d.id);
            record->set_name(d.name.toStdString());
            record->set_count(d.memberCount);
            record->set_parentdepartmentid(d.parentId);
        }
        for (const QString &name : users) {
            wire::StrangerInfo *info = page.add_publicuserlist();
            info->set_username(name.toStdString());
            // The report of sent requests is checked against this nickname: u300 becomes "Nick
            // u300".
            info->set_nickname(QString(QStringLiteral("Nick ") + name).toStdString());
            info->set_departmentid(department);
        }
        QVERIFY(session.answerResult(request, page));
    }
};

wire::PublicUserDepartmentRequest asked(const SentStanza &s) {
    return s.payload<wire::PublicUserDepartmentRequest>();
}

// Painting is what makes a list ask for its next page, so this drives the paging; the picture
// itself is thrown away. A QImage of height 0 is null and cannot be painted on, hence the minimum
// of 1.
void paintList(QWidget *list) {
    QImage image(list->width(), qMax(1, list->height()), QImage::Format_RGB32);
    list->render(&image);
}

} // namespace

class TestDepartmentPeerBox : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() {
        _world.start();
        // Set once for the whole run, before any box is made.
        publicPeerBox::setProfileOpener(&recordProfile);
    }
    void cleanupTestCase() { clearAllImages(); }
    void init() {
        _world.enter();
        // The list outlives a test, so names from an earlier one would otherwise show up in the
        // next.
        opened.clear();
    }
    void cleanup() { _world.leave(); }

    void departments() {
        Box b;
        auto *box = _world.show(new organizationPeerBox(0));
        QVERIFY(box->treeMode());
        QCOMPARE(box->title(), QStringLiteral("Public User"));
        // Opening the box sends this by itself. It asks for a single person of department 0,
        // because the total in the answer is what matters.
        const SentStanza count = b.sentOf("publicuserdepartment").first();
        QCOMPARE(asked(count).departmentid(), quint64(0));
        QCOMPARE(asked(count).len(), quint64(1));
        emit DepartmentManager::shareInstance()->loadedDepartments();
        b.answer(count, {}, 0, 4);
        QCOMPARE(box->noDepartmentTotal(), 4);
        QCOMPARE(box->tree()->nodeByID(OrganizationListView::kNoDepartmentId)->memberCount(), 4u);
        // The host's title row, the two top departments 10 and 20, and the row of the people
        // without a department.
        QCOMPARE(box->tree()->listViewCount(box->tree()->listView()), 1 + 2 + 1);

        // Support opened: the title, its first page of 30 when the list paints.
        OrganizationItem *support = box->tree()->nodeByID(20);
        // Called directly, as the tree does after a click on a department's name.
        box->didSelectItem(box->tree(), 1, support);
        QVERIFY(!box->treeMode());
        QVERIFY(box->tree()->isHidden());
        QVERIFY(box->membersTitle().startsWith(QStringLiteral("-  Field Office")));
        departmentPublicUserBoxInner *list = box->departmentList();
        paintList(list);
        SentStanza page = b.sentOf("publicuserdepartment").last();
        QCOMPARE(asked(page).departmentid(), quint64(20));
        QCOMPARE(asked(page).index(), quint64(0));
        QCOMPARE(asked(page).len(), quint64(30));

        // Another department's page and a refused one: nothing lands; the refused is asked
        // again once the person scrolls, not by the paints before.
        b.session.manager->queryDepartmentPublicUser(21, 0, 30, QString());
        b.answer(b.sentOf("publicuserdepartment").last(), {QStringLiteral("u9")}, 21, 1);
        QVERIFY(list->listKeys().isEmpty());
        // `page` is still the list's own request, so this refusal ends its loading.
        QVERIFY(b.session.answerError(page));
        QVERIFY(!list->isLoading());
        // Taken after the refusal, so the two paints can be shown to add no request.
        const int sentBefore = b.sentOf("publicuserdepartment").size();
        paintList(list);
        paintList(list);
        QCOMPARE(b.sentOf("publicuserdepartment").size(), sentBefore);
        // Scrolling alone lifts the pause; the paint after it sends the request. Since nothing had
        // landed, the page starts at 0 again.
        list->onAreaScrolled();
        paintList(list);
        QCOMPARE(b.sentOf("publicuserdepartment").size(), sentBefore + 1);
        page = b.sentOf("publicuserdepartment").last();
        QCOMPARE(asked(page).departmentid(), quint64(20));
        QCOMPARE(asked(page).index(), quint64(0));
        // The request was for 20, but the people are marked with 21. Each record names the
        // person's own department, "Support", not the opened one.
        b.answer(page, {QStringLiteral("u104"), QStringLiteral("u300")}, 21, 2);
        QCOMPARE(list->listKeys(),
                 (QVector<QString>{QStringLiteral("u104"), QStringLiteral("u300")}));
        QCOMPARE(list->record(QStringLiteral("u104"))->department, QStringLiteral("Support"));
        QVERIFY(list->record(QStringLiteral("u104"))->contact);

        // Select all and the report by nickname: the contact skipped, the stranger asked.
        box->onSelectAllPeer();
        // Select all takes the contact too; she is left out later, when the requests are sent.
        QCOMPARE(list->selectedPeers().size(), 2);
        QStringList presences;
        // Takes over the client's writer and notes whom each stanza is addressed to. Returning
        // true reports the stanza as written.
        b.session.manager->client()->setStanzaWriter([&presences](const JxStanza &stanza) {
            presences << SessionFixture::stanzaDocument(stanza).documentElement().attribute(
                QStringLiteral("to"));
            return true;
        });
        box->onAddFriends();
        // The writer refers to the local `presences`, so it is removed as soon as the requests are
        // out.
        b.session.manager->client()->setStanzaWriter({});
        // Two people were selected and one stanza left, so u104, already a contact, was skipped.
        QCOMPARE(presences.size(), 1);
        QVERIFY(presences.first().startsWith(QStringLiteral("u300@")));
        // The report now stands as the layer's current box in place of the peer box.
        auto *report = qobject_cast<TipsMessageBox *>(_world.layer->current);
        QVERIFY(report);
        QCOMPARE(report->message().text().original(), QStringLiteral("Requested:\nNick u300"));
        _world.leave();
        _world.enter();

        // Back: the tree again.
        box = _world.show(new organizationPeerBox(0));
        emit DepartmentManager::shareInstance()->loadedDepartments();
        box->didSelectItem(box->tree(), 0,
                           box->tree()->nodeByID(OrganizationListView::kNoDepartmentId));
        paintList(box->departmentList());
        QCOMPARE(asked(b.sentOf("publicuserdepartment").last()).departmentid(), quint64(0));
        // From a department's people this leads back to the tree.
        box->changeInner();
        QVERIFY(box->treeMode());
        QVERIFY(!box->tree()->isHidden());
        // The title row, in contrast, switches the box over to the groups, shown in the second
        // area.
        box->clickFirstTitle(box->tree());
        QVERIFY(!box->areaB()->isHidden());
        QCOMPARE(box->title(), QStringLiteral("Public Group"));
    }

    // The search is organisation-wide; "Profile" registers an unknown person, opens it and
    // closes the box.
    void searchAndProfile() {
        Box b;
        auto *box = _world.show(new organizationPeerBox(0));
        emit DepartmentManager::shareInstance()->loadedDepartments();
        // A department is opened first, to show that the search does not stay inside it: the
        // request goes out as "publicuser", which carries no department.
        box->didSelectItem(box->tree(), 1, box->tree()->nodeByID(20));
        departmentPublicUserBoxInner *list = box->departmentList();
        list->updateFilter(QStringLiteral("u3"));
        const auto search = b.sentOf("publicuser").last().payload<wire::PublicUserGetRequest>();
        QCOMPARE(search.index(), quint64(0));
        // A search asks for up to 200 people at once, where browsing asks for 30.
        QCOMPARE(search.len(), quint64(200));
        QCOMPARE(QString::fromStdString(search.filter()), QStringLiteral("u3"));
        wire::PublicUserGetResponse found;
        found.mutable_result()->set_return_code(0);
        found.set_totalcount(1);
        wire::StrangerInfo *info = found.add_publicuserlist();
        info->set_username("u301");
        info->set_nickname("Pia");
        info->set_orvoid("pia");
        // Pia belongs to 21 while 20 is open; she is still listed, with her own department's name.
        info->set_departmentid(21);
        QVERIFY(b.session.answerResult(b.sentOf("publicuser").last(), found));
        QCOMPARE(list->resultKeys(), QVector<QString>{QStringLiteral("u301")});
        QCOMPARE(list->record(QStringLiteral("u301"))->department, QStringLiteral("Support"));

        // Hover the row: the link; its click opens the profile.
        list->resize(400, list->height());
        QEvent enter(QEvent::Enter); // mouse moves reach a widget that tracks the mouse
        QApplication::sendEvent(list, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), list->mapToGlobal(QPoint(30, 20)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QVERIFY(!list->profileLink()->isHidden());
        // Finding and hovering a person registers nothing; that happens at the click on the link.
        QVERIFY(!Xmpp::peerData()->user(QStringLiteral("u301")));
        // Acts on the row under the pointer, so the move above has to come first.
        list->onDeatils();
        QCOMPARE(opened, QStringList(QStringLiteral("u301")));
        QVERIFY(Xmpp::peerData()->user(QStringLiteral("u301")));
        // The new user takes this value from the search answer, with no further request answered
        // in between.
        QCOMPARE(Xmpp::peerData()->user(QStringLiteral("u301"))->orvoId(), QStringLiteral("pia"));
        QVERIFY(_world.layer->hiding);
    }
};

QTEST_MAIN(TestDepartmentPeerBox)
#include "tst_departmentpeerbox.moc"
