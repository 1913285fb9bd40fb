// The group member panel and its quick member card over a stored group: the order of the
// tiles, the grid's geometry and hit testing, the keys and presses the panel takes from the
// field and the message list, the slide, and the card's action for each kind of member with
// the session manager's subscription.

#include "app/AppResources.h"
#include "chat/GroupMemberDropdown.h"
#include "chat/MessageField.h"
#include "core/types.h"
#include "protocol/AccountIqs.h"
#include "session/login/Server.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "support/SessionFixture.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

// Runs the member panel in a real window against users and groups stored once for the whole run.
// Tests pass a stored group to the panel, step the animation clock past the slide, then send
// events straight to the widgets and read back geometry, signals and sent requests. Panel and
// window are new for each test, while the stored peers, the session and the server flags are
// shared, so the flags and the list of sent requests have to be put back between tests.
const QString kGroup = QStringLiteral("u100_1");
const QString kCrowd = QStringLiteral("u100_2");
// Its members are never stored as users, so a panel given this group has no tile to build.
const QString kStrangers = QStringLiteral("u100_3");

// The object is only a local handle: the tests later read back what its setters stored. An empty
// alias or remark is not written at all, so such a user simply has none.
void storeUser(const QString &name, const QString &nick,
               Xmpp::User::Gender gender = Xmpp::User::Male, const QString &alias = QString(),
               const QString &remark = QString()) {
    Xmpp::User u(name);
    u.setNickname(nick);
    u.setGender(gender);
    if (!alias.isEmpty()) u.setAlias(alias);
    if (!remark.isEmpty()) u.setRemark(remark);
}

void storeGroup(const QString &name, const QString &owner, const QStringList &members,
                const QStringList &managers = QStringList()) {
    Xmpp::Group g(name);
    g.setNickname(name + QStringLiteral(" room"));
    g.setOwner(owner);
    g.setMembers(members);
    QVariantMap map;
    // The map is keyed by user name, so it iterates in name order, u102 before u103. The order
    // test expects u103 first, which shows that the panel does its own sorting.
    for (const QString &m : managers) map.insert(m, m);
    g.setManagers(map);
}

QStringList shownNames(GroupMemberInner *inner) {
    QStringList out;
    // Each name in the order must have a record, as the pointer is used unchecked.
    for (const QString &name : inner->order()) out << inner->record(name)->shownName;
    return out;
}

// Calls the filter directly, so neither focus nor event delivery matters. True means that the
// panel took the key and the target would not get it.
bool keyConsumed(GroupMemberDropdown &panel, QObject *target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    return panel.eventFilter(target, &e);
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test and each data row.
// Cleanup also runs after a failed check, which returns early from its test.
class MemberPanelTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    // Declared after the environment so that it is destroyed before it, the same order as in
    // cleanupTestCase.
    std::unique_ptr<SessionFixture> _session;
    QWidget *_window = nullptr;
    // A child of the window and deleted with it; the pointer is only good between init and
    // cleanup.
    GroupMemberDropdown *_panel = nullptr;

    Xmpp::Group *group(const QString &name) { return Xmpp::peerData()->group(name); }
    int nodeW() const { return int(st::groupMemberInnerNodeWidth); }
    int nodeH() const { return int(st::groupMemberInnerNodeHeight); }
    // Added to the panel's width so that exactly the tiles' width is left for the grid inside.
    int margins() const {
        return int(st::groupMemberInnerMarginLeft) + int(st::groupMemberInnerMarginRight);
    }

    // The panel of a group, five tiles wide, its slide done.
    void showPanel(const QString &name) {
        // The width goes first, because the number of tiles in a row decides the height that
        // setGroup gives the panel.
        _panel->resize(5 * nodeW() + margins(), _panel->height());
        _panel->setGroup(group(name));
        _panel->showStart();
        _env->step(200);
    }
    // Fills the panel's single card directly, without a click on a tile. The group must be set
    // already and the member must have a record in it; the card returned is the same object on
    // each call, so a later call replaces what an earlier one showed.
    QuickMemberInfo *cardFor(const QString &member) {
        QuickMemberInfo *card = _panel->card();
        card->resetMember(_panel->inner()->record(member));
        card->showStart();
        _env->step(200);
        return card;
    }
    void pressAction(QuickMemberInfo *card, Qt::MouseButton button = Qt::LeftButton) {
        sendMouse(card, QEvent::MouseButtonPress, card->actionRect().center(), button, button);
    }

private slots:
    void initTestCase() {
        // The environment comes before the session and outlives it in cleanupTestCase.
        _env = std::make_unique<WidgetTestEnv>();
        _session =
            std::make_unique<SessionFixture>(true, SessionFixture::Storage::AccountDatabases);
        QVERIFY(_session->databasesOpen);
        storeUser("u100", "Me");
        storeUser("u101", "Olga", Xmpp::User::Female, QString(), "Chairs the group");
        storeUser("u102", "Mark");
        storeUser("u103", "Anna", Xmpp::User::Unknown);
        // A manager named Anna with a higher id than Mark: sorting by name and sorting by id give
        // different results.
        storeUser("u104", "Zed", Xmpp::User::Male, "Z the alias", "Zzz");
        storeUser("u105", "Bea", Xmpp::User::Female);
        storeUser("u106", "Carl");
        storeUser("u150", "Nina");
        // Owner, two managers, a manager who is no member, a member listed twice, an
        // unknown name and the own user.
        storeGroup(kGroup, "u101",
                   {"u106", "u104", "u102", "u100", "u105", "u103", "u101", "u106", "u404"},
                   {"u103", "u102", "u150"});
        QStringList crowd;
        for (int i = 0; i < 20; ++i) {
            storeUser(QStringLiteral("u%1").arg(200 + i), QStringLiteral("Member %1").arg(i));
            crowd << QStringLiteral("u%1").arg(200 + i);
        }
        storeGroup(kCrowd, "u200", crowd);
        storeGroup(kStrangers, "u404", {"u404", "u405"});
        // The only contact, so u105 stands for that case in the card tests and the others for
        // non-contacts.
        Xmpp::peerData()->setContacts({"u105"}, false);
    }
    void cleanupTestCase() {
        _session.reset();
        _env.reset();
    }
    void init() {
        // The flag lives on the server object shared by all tests, and it changes the card's
        // action for non-contacts.
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
        _session->clientState = 2;
        // Requests are counted from zero in each test; leftovers would break the checks on their
        // number.
        _session->sent.clear();
        _window = new QWidget;
        _window->resize(600, 500);
        _panel = new GroupMemberDropdown(_window);
        // A child that was not hidden explicitly would appear together with its window. The tests
        // have to start from a closed panel.
        _panel->hide();
        _window->show();
    }
    void cleanup() {
        delete _window;
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
    }

    void order() {
        _panel->setGroup(group(kGroup));
        GroupMemberInner *inner = _panel->inner();
        // Owner; managers in their sorted order; then by name; "You" for the own user.
        QCOMPARE(inner->order(),
                 QStringList({"u101", "u103", "u102", "u105", "u106", "u100", "u104"}));
        QCOMPARE(shownNames(inner),
                 QStringList({"Olga", "Anna", "Mark", "Bea", "Carl", "You", "Z the alias"}));
        QCOMPARE(inner->count(), 7);
        QVERIFY(!inner->record("u150"));
        QVERIFY(!inner->record("u404"));

        const GroupMemberInner::memberInfo *z = inner->record("u104");
        QCOMPARE(z->nickname, QStringLiteral("Zed"));
        QCOMPARE(z->alias, QStringLiteral("Z the alias"));
        QCOMPARE(z->signature, QStringLiteral("Zzz"));
        QCOMPARE(z->gender, Xmpp::User::Male);
        QCOMPARE(inner->record("u101")->gender, Xmpp::User::Female);
        QCOMPARE(inner->record("u103")->gender, Xmpp::User::Unknown);
        QVERIFY(inner->record("u105")->contactFlag);
        QVERIFY(!z->contactFlag);

        // Rebuilt for the same group: the same records, refilled.
        GroupMemberInner::memberInfo *before = inner->record("u104");
        _panel->setGroup(group(kGroup));
        QCOMPARE(inner->record("u104"), before);
        // Filling again replaces the order: still seven names, not fourteen.
        QCOMPARE(inner->order().size(), 7);
    }

    void geometry_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("index");
        const int w = int(st::groupMemberInnerNodeWidth);
        const int h = int(st::groupMemberInnerNodeHeight);
        QTest::newRow("first tile") << 5 * w << QPoint(w / 2, h / 2) << 0;
        QTest::newRow("second tile") << 5 * w << QPoint(w + w / 2, h / 2) << 1;
        // Five tiles fill the first row, so the first tile of the second row has index 5.
        QTest::newRow("second row") << 5 * w << QPoint(w / 2, h + h / 2) << 5;
        QTest::newRow("left margin of a tile") << 5 * w << QPoint(w + 1, h / 2) << -1;
        QTest::newRow("top margin of a tile") << 5 * w << QPoint(w / 2, 1) << -1;
        QTest::newRow("bottom margin of a tile") << 5 * w << QPoint(w / 2, h - 1) << -1;
        // This spot would be index 5 + 2 = 7, but with seven tiles the last index is 6.
        QTest::newRow("after the last tile of a short row")
            << 5 * w << QPoint(2 * w + w / 2, h + h / 2) << -1;
        QTest::newRow("right of the last column") << 5 * w + 10 << QPoint(5 * w + 5, h / 2) << -1;
        // Half a tile's width divides to 0 and is raised to 1 per row, so the seventh row holds
        // index 6.
        QTest::newRow("narrower than a tile: one per row")
            << w / 2 << QPoint(w / 2, 6 * h + h / 2) << 6;
    }
    void geometry() {
        QFETCH(int, width);
        QFETCH(QPoint, point);
        QFETCH(int, index);
        GroupMemberInner *inner = _panel->inner();
        _panel->setGroup(group(kGroup));
        // The grid is resized by itself, past the panel, so the row length must follow the grid's
        // own width.
        inner->resize(width, inner->height());
        QCOMPARE(inner->perRow(), qMax(1, width / nodeW()));
        QCOMPARE(inner->indexInPeer(point), index);
        const int per = inner->perRow();
        // Rows are rounded up: seven tiles at five per row give (7 + 4) / 5 = 2 rows, and at one
        // per row 7.
        QCOMPARE(inner->countHeight(width), ((7 + per - 1) / per) * nodeH());
    }

    void panelHeight() {
        showPanel(kGroup);
        const int vertical =
            int(st::groupMemberInnerMarginTop) + int(st::groupMemberInnerMarginBottom);
        QCOMPARE(_panel->height(), 2 * nodeH() + vertical);
        QCOMPARE(_panel->pos(), QPoint(0, 0));
        saveShot(myGrab(_panel), QStringLiteral("memberpanel_group"));

        // Twenty tiles are more than the maximum: capped, scrolling inside.
        _panel->setGroup(group(kCrowd));
        QCOMPARE(_panel->height(), int(st::groupMemberInnerMaxHeight) + vertical);
        // The grid keeps its full height of 20 / 5 = 4 rows; only the panel around it is capped.
        QCOMPARE(_panel->inner()->height(), 4 * nodeH());
        QVERIFY(_panel->scroll()->scrollTopMax() > 0);

        // No known member: nothing to show.
        _panel->setGroup(group(kStrangers));
        QCOMPARE(_panel->inner()->count(), 0);
        // The vertical margins go too, so no empty strip is left.
        QCOMPARE(_panel->height(), 0);
    }

    void clickOnATileOpensTheCard() {
        showPanel(kGroup);
        QSignalSpy shown(_panel->inner(), &GroupMemberInner::chosen);
        // The release picks the tile, and no press has to come before it. The first tile is the
        // owner's.
        sendMouse(_panel->inner(), QEvent::MouseButtonRelease, QPoint(nodeW() / 2, nodeH() / 2));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(_panel->card()->member(), QStringLiteral("u101"));
        QVERIFY(_panel->card()->isVisible());
        // In a gap: nothing.
        sendMouse(_panel->inner(), QEvent::MouseButtonRelease, QPoint(1, nodeH() / 2));
        QCOMPARE(shown.count(), 1);
        // Hiding the panel hides the card at once.
        _panel->hide();
        QVERIFY(_panel->card()->isHidden());
        QVERIFY(!_panel->card()->animating());
    }

    void watching() {
        // Both widgets are children of the window but live on the stack; they are gone before
        // cleanup deletes the window, so nothing is deleted twice.
        MessageField field(_window, nullptr, st::taMsgField);
        QWidget list(_window);
        _panel->watchMessageList(&list);

        // Hidden: the keys and presses go on.
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QVERIFY(!keyConsumed(*_panel, &field, Qt::Key_Down));
        QVERIFY(!_panel->eventFilter(&list, &press));
        // Events let through must not open the panel either.
        QVERIFY(_panel->isHidden());

        // The large group is needed here: its four rows exceed the panel's maximum height, so
        // there is something to scroll.
        showPanel(kCrowd);
        QCOMPARE(_panel->scroll()->scrollTop(), 0);
        QVERIFY(keyConsumed(*_panel, &field, Qt::Key_Down));
        // One key press moves by half a tile. Down, Down, Up therefore ends at one half again.
        QCOMPARE(_panel->scroll()->scrollTop(), nodeH() / 2);
        QVERIFY(keyConsumed(*_panel, &field, Qt::Key_Down));
        QVERIFY(keyConsumed(*_panel, &field, Qt::Key_Up));
        QCOMPARE(_panel->scroll()->scrollTop(), nodeH() / 2);
        QVERIFY(!keyConsumed(*_panel, &field, Qt::Key_Left));
        // Keys of another widget than the field go on.
        QVERIFY(!keyConsumed(*_panel, &list, Qt::Key_Down));

        // A press on the message list only closes the panel.
        QVERIFY(_panel->eventFilter(&list, &press));
        QVERIFY(_panel->hidingNow());
        // Hiding: everything goes on.
        QVERIFY(!keyConsumed(*_panel, &field, Qt::Key_Down));
        QVERIFY(!_panel->eventFilter(&list, &press));
        _env->step(200);
        QVERIFY(_panel->isHidden());
    }

    void slide() {
        _panel->resize(5 * nodeW() + margins(), _panel->height());
        _panel->setGroup(group(kGroup));
        const int h = _panel->height();
        _panel->showStart();
        QCOMPARE(_panel->pos(), QPoint(0, -h));
        QVERIFY(!_panel->scroll()->isVisible());
        _env->step(75);
        // Halfway in, the visible part is h / 2 rounded down. With h = 301 that is 150 pixels, so
        // y is 150 - 301 = -151.
        QCOMPARE(_panel->y(), h / 2 - h);
        _env->step(200);
        QCOMPARE(_panel->pos(), QPoint(0, 0));
        QVERIFY(_panel->scroll()->isVisible());

        // Folded by its handle, then shown again halfway: back at the top, from the opacity
        // it had.
        QTest::mouseClick(_panel->toggle(), Qt::LeftButton);
        QVERIFY(_panel->hidingNow());
        _env->step(75);
        // On the way out the hidden part is what gets rounded down: with h = 301, y is -150 and
        // not -151. The two formulas are not interchangeable for odd heights.
        QCOMPARE(_panel->y(), -(h / 2));
        const double halfway = _panel->opacity();
        _panel->showStart();
        QCOMPARE(_panel->pos(), QPoint(0, -h));
        QVERIFY(!_panel->hidingNow());
        _env->step(1);
        // One step after the restart the opacity must not have dropped below the value it was
        // interrupted at, although the position jumped back to the top.
        QVERIFY(_panel->opacity() >= halfway);
        _env->step(200);
        QCOMPARE(_panel->opacity(), 1.);
        QCOMPARE(_panel->pos(), QPoint(0, 0));
    }

    void cardActions_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("directChat");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("chosenAtOnce");
        // The flag is set against the expected result where it must not matter: on for the own
        // user, off for the contact.
        QTest::newRow("own user") << "u100" << true << "Settings" << true;
        QTest::newRow("contact") << "u105" << false << "Send Message" << true;
        QTest::newRow("non-contact, direct chat off")
            << "u104" << false << "Add to Contacts" << true;
        // The same text as for a contact, but the press first has to subscribe, so the choice is
        // reported later.
        QTest::newRow("non-contact, direct chat on") << "u104" << true << "Send Message" << false;
    }
    void cardActions() {
        QFETCH(QString, member);
        QFETCH(bool, directChat);
        QFETCH(QString, action);
        QFETCH(bool, chosenAtOnce);
        // Set before the card is filled, since the action depends on it.
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = directChat;
        showPanel(kGroup);
        QSignalSpy chosen(_panel, &GroupMemberDropdown::chosen);
        QuickMemberInfo *card = cardFor(member);
        QCOMPARE(card->actionText(), action);
        QCOMPARE(card->aliasCaption()->isVisible(), member != QLatin1String("u100"));
        // The caption stays even for members without a stored remark, such as u100 and u105.
        QVERIFY(card->signatureCaption()->isVisible());

        pressAction(card);
        if (chosenAtOnce) {
            QCOMPARE(chosen.count(), 1);
            QCOMPARE(chosen.first().at(0).toString(), member);
            QVERIFY(card->hidingNow());
            QVERIFY(_session->iqs().isEmpty());
            return;
        }
        // Subscribed, and open until that contact has arrived.
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!card->hidingNow());
        QCOMPARE(_session->iqs().size(), 1);
        QCOMPARE(_session->iqs().first().element, Xmpp::AutoAddUser::eleName);
        // The arrival of somebody else must not complete the wait for this member.
        emit _session->manager->newPeerAdded(QStringLiteral("u105"));
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!card->hidingNow());
        // Asked again: subscribed again.
        pressAction(card, Qt::RightButton);
        QCOMPARE(_session->iqs().size(), 2);
        emit _session->manager->newPeerAdded(member);
        // Two requests were sent, yet the arrival reports the member only once.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), member);
        QVERIFY(card->hidingNow());
    }

    void cardLooks() {
        showPanel(kGroup);
        // An unknown gender shows no sign, and the name stands in the middle alone.
        QuickMemberInfo *card = cardFor("u103");
        QCOMPARE(card->genderIcon(), nullptr);
        QCOMPARE(card->nameLabel()->text(), QStringLiteral("Anna"));
        const QRect name = card->nameLabel()->geometry();
        // Compares twice the centre to avoid halves, and allows 1 for odd differences: a name 101
        // wide in a card 240 wide sits at x = 69, and 2 * 69 + 101 = 239.
        QVERIFY2(qAbs(2 * name.x() + name.width() - card->width()) <= 1,
                 qPrintable(QStringLiteral("%1 + %2 in %3")
                                .arg(name.x())
                                .arg(name.width())
                                .arg(card->width())));
        QCOMPARE(cardFor("u101")->genderIcon(), App::sexWomanIcon());
        card = cardFor("u104");
        QCOMPARE(card->genderIcon(), App::sexManIcon());
        QCOMPARE(card->nameLabel()->text(), QStringLiteral("Zed")); // the nickname
        QCOMPARE(card->aliasLabel()->text(), QStringLiteral("Z the alias"));
        QCOMPARE(card->signatureLabel()->text(), QStringLiteral("Zzz"));
        const int signatureY = card->signatureCaption()->y();
        saveShot(myGrab(card), QStringLiteral("memberpanel_card"));
        card = cardFor("u100");
        QVERIFY(!card->aliasLabel()->isVisible());
        // Without the alias the signature does not move up; the layout is the same for the own
        // user.
        QCOMPARE(card->signatureCaption()->y(), signatureY);
    }

    // A press off the card only fades it; the action is not taken.
    void pressOutside() {
        showPanel(kGroup);
        QSignalSpy chosen(_panel, &GroupMemberDropdown::chosen);
        QuickMemberInfo *card = cardFor("u105");
        sendMouse(card, QEvent::MouseButtonPress, QPoint(-20, -20));
        QVERIFY(card->hidingNow());
        QCOMPARE(chosen.count(), 0);
        // Inside, off the action: nothing.
        card = cardFor("u105");
        sendMouse(card, QEvent::MouseButtonPress, QPoint(5, 5));
        QVERIFY(!card->hidingNow());
        QCOMPARE(chosen.count(), 0);
    }

    // The card copies what it shows: a grid gone while it is open leaves nothing dangling.
    void cardOutlivesTheRecords() {
        auto *grid = new GroupMemberInner(nullptr);
        grid->setGroup(group(kGroup));
        QuickMemberInfo card(nullptr);
        card.resize(int(st::groupMemberQuickInfoWidth), int(st::groupMemberQuickInfoHeight));
        // A contact is used because the press then reports the choice at once, with no answer from
        // the server to wait for.
        card.resetMember(grid->record("u105"));
        // Deleted before the card is painted or pressed, so both have to work from the card's own
        // copy.
        delete grid;
        QSignalSpy chosen(&card, &QuickMemberInfo::chosen);
        const QImage shot = myGrab(&card).toImage();
        QVERIFY(!shot.isNull());
        sendMouse(&card, QEvent::MouseButtonPress, card.actionRect().center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("u105"));
    }
};

// Supplies main, which creates the application object and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(MemberPanelTest)
#include "tst_memberpanel.moc"
