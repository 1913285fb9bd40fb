// The contacts box against the real session manager, whose public-user searches the test
// answers by id: the 900 ms debounce of the filter (driven through the box's timer slot, not
// by waiting), the tree and search views, the result rows (own user skipped, repeats, the
// registry merge), answers to other requests, the title, the clicks; and the title bar's
// navigation, which makes the box.

#include "boxes/BoxesTitleNavigation.h"
#include "boxes/OrganizationContactBox.h"
#include "boxes/OrganizationContactListView.h"
#include "boxes/SimpleFoldListBox.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include "BoxLayerWorld.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

struct Found {
    const char *name;
    const char *nickname;
    quint64 department;
    const char *duty;
};

QStringList openedNames;
void recordOpened(Xmpp::User *user) { openedNames << user->name(); }

struct ContactsWorld {
    SessionFixture session;
    OrganizationFixture organization;
    OrganizationContactBox *box = nullptr;

    explicit ContactsWorld(BoxLayerWorld &world,
                           SessionFixture::Storage storage = SessionFixture::Storage::None)
        : session(true, storage) {
        session.clientState = 2;
        box = world.show(new OrganizationContactBox(int(st::boxWideWidth)));
    }

    // The filter edited as a person types: each change reports itself.
    void type(const QString &text) { box->filter()->setText(text); }
    // What the timer would do when it fires.
    void fire() {
        QVERIFY(box->searchTimer().isActive());
        box->onAutoSearchContacts();
    }
    QList<SentStanza> searches() const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String("publicuser")) out << s;
        return out;
    }
    void answer(const SentStanza &request, const QVector<Found> &users) {
        wire::PublicUserGetResponse page;
        page.mutable_result()->set_return_code(0);
        for (const Found &f : users) {
            wire::StrangerInfo *info = page.add_publicuserlist();
            info->set_username(f.name);
            info->set_nickname(f.nickname);
            info->set_departmentid(f.department);
            info->set_duty(f.duty);
        }
        QVERIFY(session.answerResult(request, page));
    }
};

} // namespace

class TestOrganizationContactBox : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    void debounce_data() {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("searchShown");
        QTest::newRow("three keys: one search for the whole text")
            << QStringList({"u", "u1", "u10"}) << 900 << QStringList({"u10"}) << true;
        QTest::newRow("blanks only: no search")
            << QStringList({" ", "  "}) << 900 << QStringList() << true;
        QTest::newRow("trimmed text is sent")
            << QStringList({" u10 "}) << 900 << QStringList({"u10"}) << true;
        QTest::newRow("emptied: at once, the tree back")
            << QStringList({"u1", ""}) << 0 << QStringList() << false;
    }
    void debounce() {
        QFETCH(QStringList, edits);
        QFETCH(int, interval);
        QFETCH(QStringList, sent);
        QFETCH(bool, searchShown);
        ContactsWorld world(_world);
        for (const QString &text : edits) world.type(text);
        QVERIFY(world.searches().isEmpty()); // nothing before the timer fires
        QCOMPARE(world.box->searchTimer().interval(), interval);
        world.fire();
        QStringList keywords;
        for (const SentStanza &s : world.searches())
            keywords << QString::fromStdString(s.payload<wire::PublicUserGetRequest>().filter());
        QCOMPARE(keywords, sent);
        QCOMPARE(!world.box->searchList()->isHidden(), searchShown);
        QCOMPARE(world.box->contactTree()->isHidden(), searchShown);
        QCOMPARE(world.box->filterCancel()->isHidden(), !searchShown);
        QVERIFY(world.box->searchList()->noResultLabel()->isHidden());
    }

    void results() {
        ContactsWorld world(_world);
        world.type(QStringLiteral("u"));
        world.fire();
        const SentStanza first = world.searches().last();
        // The filter changes before the answer: the answer is for another request.
        world.type(QStringLiteral("u2"));
        world.fire();
        world.answer(first, {{"u201", "Old", 0, ""}});
        QVERIFY(world.box->searchList()->rows().isEmpty());
        QVERIFY(!Xmpp::peerData()->user(QStringLiteral("u201")));

        QSignalSpy added(world.session.manager.get(),
                         &Xmpp::XmppManager::publicUsersSearchReceived);
        world.answer(world.searches().last(), {{"u100", "Me", 0, ""},
                                               {"u201", "Pia", 12, "Buyer"},
                                               {"u101", "Alice Renamed", 111, "Engineer"},
                                               {"u201", "Pia Again", 12, "Buyer"}});
        QCOMPARE(added.count(), 1);
        ContactListView *list = world.box->searchList();
        // The own user is skipped; a repeated name keeps one row.
        QCOMPARE(list->rows(), QVector<QString>({QStringLiteral("u201"), QStringLiteral("u101")}));
        QVERIFY(list->pendingRequest().isEmpty());
        // Unknown users are registered; known ones take the result's properties.
        QVERIFY(Xmpp::peerData()->user(QStringLiteral("u201")));
        QCOMPARE(Xmpp::peerData()->user(QStringLiteral("u201"))->nickname(),
                 QStringLiteral("Pia Again"));
        QCOMPARE(Xmpp::peerData()->user(QStringLiteral("u101"))->nickname(),
                 QStringLiteral("Alice Renamed"));
        QVERIFY(list->noResultLabel()->isHidden());

        // Adding and deleting a letter inside 900 ms sends nothing and keeps the rows.
        const int sent = world.searches().size();
        world.type(QStringLiteral("u2x"));
        world.type(QStringLiteral("u2"));
        world.fire();
        QCOMPARE(world.searches().size(), sent);
        QCOMPARE(list->rows().size(), 2);

        // The clicks: a found user opens the profile after the layer closes.
        openedNames.clear();
        const auto previous = OrganizationContacts::setProfileOpener(&recordOpened);
        list->mouseEventItemIndex(list->listView(), 0, ListViewDelegate::MouseClick);
        QCOMPARE(openedNames, QStringList(QStringLiteral("u201")));
        QCOMPARE(_world.layer->hideCalls, 1);
        OrganizationContacts::setProfileOpener(previous);

        // Clearing: the tree back and the list emptied at once.
        world.box->onFilterCancel();
        QVERIFY(world.box->searchList()->isHidden());
        QVERIFY(!world.box->contactTree()->isHidden());
        QCOMPARE(world.box->searchTimer().interval(), 0);
        world.fire();
        QVERIFY(list->rows().isEmpty());
    }

    // A search answer carries a person's public record without her switches, labels or
    // gender: merged into the contact one knows, it keeps those as they were, in memory and
    // in the store a new sign-in reads, and she is still found by her number.
    void searchKeepsWhatTheAnswerLacks() {
        ContactsWorld world(_world, SessionFixture::Storage::AccountDatabases);
        QVERIFY(world.session.databasesOpen);
        Xmpp::User *known = Xmpp::peerData()->user(QStringLiteral("u101"));
        QVERIFY(known);
        known->setAutoSave(true);
        known->setShowPhone(Xmpp::Peer::On);
        known->setScreenshotPunish(Xmpp::Peer::On);
        known->setLabels({QStringLiteral("Mentor")});
        known->setGender(Xmpp::User::Female);
        known->setPasscode(true);
        known->setAppPlt(Xmpp::User::Linux);
        known->setPublicSwitch(false);
        known->setSortNumber(3);
        QVERIFY(known->save());

        world.type(QStringLiteral("Ali"));
        world.fire();
        world.answer(world.searches().last(), {{"u101", "Alice Renamed", 111, "Engineer"}});
        QCOMPARE(world.box->searchList()->rows(), QVector<QString>({QStringLiteral("u101")}));

        Xmpp::Peers signedInAgain;
        for (Xmpp::User *user : {known, signedInAgain.user(QStringLiteral("u101"))}) {
            QVERIFY(user);
            QCOMPARE(user->nickname(), QStringLiteral("Alice Renamed")); // what it carries
            QCOMPARE(user->showPhone(), Xmpp::Peer::On);
            QCOMPARE(user->screenshotPunish(), Xmpp::Peer::On);
            QCOMPARE(user->labels(), QStringList({QStringLiteral("Mentor")}));
            QCOMPARE(user->gender(), Xmpp::User::Female);
            QVERIFY(user->passcode());
            QCOMPARE(user->appPlt(), Xmpp::User::Linux);
            QVERIFY(!user->publicSwitch());
            QCOMPARE(user->sortNumber(), 3.0f);
        }
        // The chat list's search finds a contact who shows her number by its digits.
        bool byPhone = false;
        for (const auto &hit : Xmpp::peerData()->filterUserByKey(QStringLiteral("101")))
            byPhone = byPhone || hit->name == QLatin1String("u101");
        QVERIFY(byPhone);
    }

    void noResult() {
        ContactsWorld world(_world);
        world.type(QStringLiteral("zz"));
        world.fire();
        world.answer(world.searches().last(), {{"u100", "Me", 0, ""}});
        QVERIFY(world.box->searchList()->rows().isEmpty());
        QVERIFY(!world.box->searchList()->noResultLabel()->isHidden());
        QCOMPARE(world.box->searchList()->noResultLabel()->text(),
                 QStringLiteral("Have no related contacts"));
        // A failed search shows no label and leaves the list empty.
        world.type(QStringLiteral("zzz"));
        world.fire();
        QVERIFY(world.session.answerError(world.searches().last()));
        QVERIFY(world.box->searchList()->noResultLabel()->isHidden());
        QVERIFY(world.box->searchList()->rows().isEmpty());
    }

    void title() {
        SessionFixture session;
        QCOMPARE(OrganizationContactBox::titleText(), QStringLiteral("Contacts"));
        OrganizationFixture organization;
        QStringList twelve = Xmpp::peerData()->contacts();
        twelve << QStringLiteral("u111") << QStringLiteral("u112");
        Xmpp::peerData()->setContacts(twelve, false);
        QCOMPARE(OrganizationContactBox::titleText(), QStringLiteral("Contacts (12)"));
    }

    void navigation() {
        SessionFixture session;
        OrganizationFixture organization;
        TitleNavigation *before = titleNavigation();
        {
            BoxesTitleNavigation navigation;
            QCOMPARE(titleNavigation(), &navigation);
            LayeredWidget *box = navigation.contactsBox(int(st::boxWideWidth));
            QVERIFY(qobject_cast<OrganizationContactBox *>(box));
            QCOMPARE(box->width(), int(st::boxWideWidth));
            delete box;
            // The own groups list is this layer's too.
            LayeredWidget *groups = navigation.groupsBox({}, 1);
            QVERIFY(qobject_cast<SimpleFoldListBox *>(groups));
            delete groups;
        }
        QCOMPARE(titleNavigation(), before);
    }
};

QTEST_MAIN(TestOrganizationContactBox)
#include "tst_organizationcontactbox.moc"
