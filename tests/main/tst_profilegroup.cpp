// The group profile page on a shown main window: what each role sees and may switch, the
// layout and height, the switches' requests and answers, the member list's hit-testing and
// its confirmations, renaming, the Orvo ID and photo checks, and the session events.

#include "app/BackgroundWidget.h"
#include "app/MediaRegistries.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "main/profile/profilegroupinner.h"
#include "main/profile/profilewidget.h"
#include "mainframeworld.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/WidgetTestEnv.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

class GroupPages : public Pages {
public:
    using Pages::Pages;
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override {
        return new ProfileWidget(parent, peer, fromRequest);
    }
};

// The own account u100 takes the role asked; u1 is a manager, u2 and u5 plain members.
struct GroupWorld {
    explicit GroupWorld(const QString &role, bool memberHide = false) {
        Xmpp::Group *group = Xmpp::peerData()->group("u1_7");
        QStringList members{"u1", "u2", "u5", "u9"};
        QString owner = "u9";
        if (role != "none") members << kSessionSelf;
        if (role == "owner") owner = kSessionSelf;
        group->setOwner(owner);
        QVariantMap managers{{"u1", "u1"}};
        if (role == "manager") managers.insert(kSessionSelf, kSessionSelf);
        group->setManagers(managers);
        group->setMembers(members);
        group->setNickname("Team");
        group->setMemberHide(memberHide);
        // The account's database keeps the group between tests: the switches start off.
        group->setGroupPublicSwitchState(false);
        group->setRemoteDestoryState(false);
        group->setOrvoIdSearchable(false);
        for (const char *name : {"u1", "u2", "u5", "u9"}) {
            Xmpp::peerData()->user(name)->setNickname(QString("N") + name);
        }
        frame.session.clientState = 2;
    }

    MainWidget *main() const { return frame.main(); }
    ProfileGroupInner *open() {
        main()->showPeerProfile(frame.peer("u1_7"), false, -1, false);
        auto *profile = qobject_cast<ProfileWidget *>(main()->profileWidget());
        if (!profile) return nullptr;
        profile->animStep_show(st::slideDuration);
        auto *page = qobject_cast<ProfileGroupInner *>(profile->inner());
        if (!page) return nullptr;
        page->grab();                 // the rows get their records as they are painted
        page->setMouseTracking(true); // as when the pointer enters
        return page;
    }
    Xmpp::Group *group() const { return Xmpp::peerData()->group("u1_7"); }
    // The text of the confirmation box on the window's layer, "none" without one.
    QString box() const {
        BackgroundWidget *host = frame.window()->layerHost();
        auto *shown = qobject_cast<ConfirmBox *>(host ? host->currentBox() : nullptr);
        return shown ? shown->message().text().original() : "none";
    }
    int iqCount() const { return frame.session.iqs().size(); }

    Frame frame{true};
    GroupPages pages{&frame.log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
};

QString shownParts(ProfileGroupInner *page) {
    QStringList out;
    auto add = [&out](QWidget *w, const char *name) {
        if (!w->isHidden()) out << QString::fromLatin1(name);
    };
    add(page->sendButton(), "send");
    add(page->addButton(), "add");
    add(page->shareButton(), "share");
    add(page->videoButton(), "video");
    add(page->joinButton(), "join");
    add(page->searchLink(), "search");
    add(page->clearLink(), "clear");
    add(page->qrCodeLink(), "qr");
    add(page->exportMembersLink(), "exportMembers");
    add(page->exportHistoryLink(), "exportHistory");
    return out.join(' ');
}

// One letter a switch in declaration order: E enabled, d disabled (shown), - hidden.
QString switchStates(ProfileGroupInner *page) {
    QString out;
    for (int i = 0; i < ProfileGroupInner::SwitchCount; ++i) {
        FlatCheckbox *box = page->switchBox(ProfileGroupInner::Switch(i));
        out += box->isHidden() ? '-' : (box->getState() & Button::FlagDisabled) ? 'd' : 'E';
    }
    return out;
}

void moveTo(QWidget *w, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// The middle of the link band of member row `row`, `fromRight` pixels left of the column end.
QPoint memberSpot(ProfileGroupInner *page, int row, int fromRight) {
    const int band = page->membersTop() + row * page->rowHeight() +
                     (page->rowHeight() - st::profileSubFont->height) / 2 + 2;
    return QPoint(page->columnLeft() + page->contentWidth() - fromRight, band);
}
int removeSpot(ProfileGroupInner *page) { return page->removeLinkWidth() / 2; }
int managerSpot(ProfileGroupInner *page) {
    return page->removeLinkWidth() + int(st::profileButtonSkip) + page->managerLinkWidth() / 2;
}

// The open dialog answers one file and keeps the filter it was shown with.
class OpenDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &,
                            const QString &shownFilter) override {
        filter = shownFilter;
        return answer;
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}

    QString answer, filter;
};

// The feature boxes with a crop box that records the picture it was given.
class PhotoBoxes : public Boxes {
public:
    PhotoBoxes() : Boxes(&log) {}
    LayeredWidget *createPhotoCropBox(const QImage &picture, const QString &peer) override {
        cropped = QString("%1 %2x%3").arg(peer).arg(picture.width()).arg(picture.height());
        return new InformBox("crop");
    }
    CallLog log;
    QString cropped;
};

} // namespace

class ProfileGroupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }
    void cleanup() { (void)App::clearMediaRegistries(); }
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetLang(0);
        Xmpp::server().functionInfo.clear();
        Xmpp::server().functionInfo.tokenLogin.clear();
    }

    // ---- the page by role ----

    void roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("switches");
        QTest::newRow("owner") << "owner" << false
                               << "add share search clear qr exportMembers exportHistory"
                               << "EEEEEEEEEE";
        QTest::newRow("manager") << "manager" << false
                                 << "add share search clear qr exportMembers exportHistory"
                                 << "EdEEEEEEEE";
        QTest::newRow("member") << "member" << false << "send share search clear qr"
                                << "Eddddddddd";
        QTest::newRow("member, video") << "member" << true << "send share video search clear qr"
                                       << "Eddddddddd";
        QTest::newRow("not a member") << "none" << true << "join"
                                      << "----------";
    }
    void roles() {
        QFETCH(QString, role);
        QFETCH(bool, video);
        Xmpp::server().functionInfo.videoMcu = video;
        Xmpp::server().functionInfo.openMcu = video;
        GroupWorld world(role);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QFETCH(QString, parts);
        QFETCH(QString, switches);
        QCOMPARE(shownParts(page), parts);
        QCOMPARE(switchStates(page), switches);
        // Send Message or Add to Group and Share Contact split the row, or thirds with Video.
        if (role != "none") {
            FlatButton *first = role == "member" ? page->sendButton() : page->addButton();
            QCOMPARE(first->x(), page->columnLeft());
            QCOMPARE(page->shareButton()->x() + page->shareButton()->width(),
                     page->columnLeft() + page->contentWidth());
        } else {
            QCOMPARE(page->joinButton()->x(), page->columnLeft());
        }
    }

    // A token platform drops the Voice only switch; Members muted takes its place.
    void tokenPlatform() {
        Xmpp::server().functionInfo.tokenLogin = "viverorevedezaded"; // a token platform
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QVERIFY(Xmpp::server().functionInfo.hasToken());
        QCOMPARE(switchStates(page), QString("EEE-EEEEEE"));
        QCOMPARE(page->switchBox(ProfileGroupInner::MembersMuted)->y(),
                 page->switchBox(ProfileGroupInner::ScreenshotPunish)->y() +
                     page->switchBox(ProfileGroupInner::ScreenshotPunish)->height() +
                     int(st::setLittleSkip));
    }

    // Remote destroy stands after Member top message; the heights of an owner without
    // applications and of a non-member.
    void layoutAndHeight() {
        {
            GroupWorld world("owner");
            ProfileGroupInner *page = world.open();
            QVERIFY(page);
            auto y = [page](ProfileGroupInner::Switch s) { return page->switchBox(s)->y(); };
            QVERIFY(y(ProfileGroupInner::MemberTopMessage) < y(ProfileGroupInner::RemoteDestroy));
            QVERIFY(y(ProfileGroupInner::RemoteDestroy) < y(ProfileGroupInner::AutoAgree));
            const int skip = int(st::profileHeaderSkip);
            LinkButton *last = page->exportHistoryLink();
            const int rows = page->memberRows().size();
            QCOMPARE(rows, 5);
            QCOMPARE(page->countMinHeight(), last->y() + last->height() + skip +
                                                 int(st::setLittleSkip) + skip +
                                                 rows * page->rowHeight() + skip);
            QCOMPARE(page->height(), page->countMinHeight());
            QCOMPARE(page->rowHeight(), 58);
        }
        {
            GroupWorld world("none");
            ProfileGroupInner *page = world.open();
            QVERIFY(page);
            const int skip = int(st::profileHeaderSkip);
            FlatCheckbox *muted = page->switchBox(ProfileGroupInner::MembersMuted);
            QCOMPARE(page->countMinHeight(), muted->y() + muted->height() + skip + skip +
                                                 page->memberRows().size() * page->rowHeight() +
                                                 skip);
        }
    }

    // A member promoted to manager gets the switches with the group's update.
    void promotedMember() {
        GroupWorld world("member");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QCOMPARE(switchStates(page), QString("Eddddddddd"));
        world.group()->addManager(kSessionSelf);
        page->onGroupUpdated(world.group());
        QCOMPARE(switchStates(page), QString("EdEEEEEEEE"));
        QVERIFY(!page->addButton()->isHidden());
    }

    // ---- the switches ----

    void switches() {
        GroupWorld world("owner");
        world.group()->setGroupPublicSwitchState(true);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        FlatCheckbox *box = page->switchBox(ProfileGroupInner::Public);
        QVERIFY(box->checked());
        const int before = world.iqCount();
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->checked());
        QCOMPARE(world.iqCount(), before + 1);
        const SentStanza sent = world.frame.session.iqs().constLast();
        QVERIFY2(sent.xmlns.endsWith("mucroom#updatenew"), qPrintable(sent.xml));
        QVERIFY(QByteArray::fromBase64(sent.req.toLatin1()).contains("u1_7"));
        // The answer for this page's request sets the switch; a later answer nobody on this
        // page asked for (another group's) leaves it.
        emit Xmpp::manager()->peersGroupPublicSwitchChanged(true);
        QVERIFY(box->checked());
        emit Xmpp::manager()->peersGroupPublicSwitchChanged(false);
        QVERIFY(box->checked());
        // The stored value decides what is sent, not the switch: the group still says public.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(world.iqCount(), before + 2);
    }

    // "Notifications" is checked while the group's messages are notified; a muted group
    // shows it unchecked, and a click on it asks to turn them on.
    void notificationsSwitch() {
        GroupWorld world("member");
        world.group()->setPushState(false);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        FlatCheckbox *box = page->switchBox(ProfileGroupInner::Notifications);
        QVERIFY(!box->checked());
        const int before = world.iqCount();
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->checked());
        QCOMPARE(world.iqCount(), before + 1);
        QCOMPARE(world.frame.session.iqs().constLast().element, QString("pushstatus"));
        world.group()->setPushState(true);
        page->reloadData();
        QVERIFY(box->checked());
    }

    // A disabled switch sends nothing and keeps its mark.
    void disabledSwitch() {
        GroupWorld world("member");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        const int before = world.iqCount();
        for (auto which : {ProfileGroupInner::Public, ProfileGroupInner::MemberInvisible,
                           ProfileGroupInner::RemoteDestroy}) {
            QVERIFY2(!page->switchBox(which)->checked(), qPrintable(QString::number(which)));
            QTest::mouseClick(page->switchBox(which), Qt::LeftButton);
            QVERIFY(!page->switchBox(which)->checked());
        }
        page->onGroupPublicSwitch();
        page->onHideMember();
        QCOMPARE(world.iqCount(), before);
    }

    // ---- the member list ----

    void memberOrder() {
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        const QStringList rows = page->memberRows();
        QCOMPARE(rows.first(), QString(kSessionSelf));
        QCOMPARE(rows.at(1), QString("u1"));
        QStringList others = rows.mid(2);
        others.sort();
        QCOMPARE(others, QStringList({"u2", "u5", "u9"}));
    }

    // Who may act on which row, through hovering the link spots.
    void hitTesting_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("manager");
        QTest::newRow("owner on a plain member") << "owner"
                                                 << "u2" << true << true;
        QTest::newRow("owner on a manager") << "owner"
                                            << "u1" << true << true;
        QTest::newRow("owner on the own row") << "owner" << kSessionSelf << false << false;
        QTest::newRow("manager on a plain member") << "manager"
                                                   << "u2" << true << false;
        QTest::newRow("manager on a manager") << "manager"
                                              << "u1" << false << false;
        QTest::newRow("manager on the owner") << "manager"
                                              << "u9" << false << false;
        QTest::newRow("plain member") << "member"
                                      << "u2" << false << false;
        QTest::newRow("not a member") << "none"
                                      << "u2" << false << false;
    }
    void hitTesting() {
        QFETCH(QString, role);
        QFETCH(QString, row);
        GroupWorld world(role);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        const int index = page->memberRows().indexOf(row);
        QVERIFY(index >= 0);
        // A press and release on each link spot: which confirmation opens.
        auto click = [&](int fromRight) {
            const QPoint spot = memberSpot(page, index, fromRight);
            moveTo(page, spot);
            QTest::mousePress(page, Qt::LeftButton, {}, spot);
            QTest::mouseRelease(page, Qt::LeftButton, {}, spot);
            return world.box();
        };
        moveTo(page, memberSpot(page, index, removeSpot(page)));
        QCOMPARE(page->hoveredMemberRow(), index);
        const bool removeSeen = click(removeSpot(page)).startsWith("Remove");
        const QString managerBox = click(managerSpot(page));
        const bool managerSeen =
            managerBox.startsWith("Make") || managerBox.startsWith("Delete \u300c");
        QFETCH(bool, remove);
        QFETCH(bool, manager);
        QCOMPARE(removeSeen, remove);
        QCOMPARE(managerSeen, manager);
    }

    // The owner's links on a hovered row stand apart: nothing is drawn in the skip before
    // "Remove", nor just left of the manager link's spot, whichever manager caption it shows;
    // the spot is as wide as "Set Manager" and either caption starts at its left edge.
    void linksApart_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("manager: Del Manager") << "u1";
        QTest::newRow("plain member: Set Manager") << "u2";
    }
    void linksApart() {
        QFETCH(QString, row);
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        const int index = page->memberRows().indexOf(row);
        QVERIFY(index >= 0);
        moveTo(page, memberSpot(page, index, page->contentWidth() / 2));
        QCOMPARE(page->hoveredMemberRow(), index);
        const QImage shot = page->grab().toImage();
        const int band = page->membersTop() + index * page->rowHeight() +
                         (page->rowHeight() - st::profileSubFont->height) / 2;
        const int removeLeft = page->columnLeft() + page->contentWidth() - page->removeLinkWidth();
        const int managerLeft = removeLeft - int(st::profileButtonSkip) - page->managerLinkWidth();
        const QRgb blank = st::profileHoverBG->color.rgb();
        auto clear = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                for (int y = band; y < band + st::linkFont->height; ++y) {
                    if (shot.pixel(x, y) != blank) return false;
                }
            }
            return true;
        };
        QCOMPARE(page->managerLinkWidth(), st::linkFont->width(lang(lng_group_manager_set)));
        const QString caption = lang(row == "u1" ? lng_group_manager_del : lng_group_manager_set);
        const int captionRight = managerLeft + st::linkFont->width(caption);
        QVERIFY(captionRight < removeLeft);
        QVERIFY2(clear(captionRight + 1, removeLeft), "the manager link runs into Remove");
        QVERIFY2(clear(managerLeft - 6, managerLeft), "the manager link leaves its spot");
        QVERIFY2(!clear(managerLeft, managerLeft + 3), "the caption does not start the spot");
    }

    // A scroll with the pointer still (the wheel) moves the hover to the row that came under
    // the pointer.
    void hoverFollowsScroll() {
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        auto *profile = qobject_cast<ProfileWidget *>(world.main()->profileWidget());
        profile->resize(profile->width(), page->membersTop() + page->rowHeight());
        ScrollArea *scroll = profile->scrollArea();
        QVERIFY(scroll->scrollTopMax() >= 2 * page->rowHeight());
        moveTo(page, memberSpot(page, 0, page->contentWidth() / 2));
        QCOMPARE(page->hoveredMemberRow(), 0);
        scroll->scrollToY(2 * page->rowHeight(), -1);
        QCOMPARE(page->hoveredMemberRow(), 2);
    }

    // Press and release on the same link open the box with the exact text; a release
    // elsewhere opens nothing; OK sends the request.
    void confirmations() {
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        const int u2 = page->memberRows().indexOf("u2");
        const QPoint remove = memberSpot(page, u2, removeSpot(page));
        moveTo(page, remove);
        QTest::mousePress(page, Qt::LeftButton, {}, remove);
        QTest::mouseRelease(page, Qt::LeftButton, {}, remove + QPoint(0, page->rowHeight()));
        QCOMPARE(world.box(), QString("none"));

        moveTo(page, remove);
        QTest::mousePress(page, Qt::LeftButton, {}, remove);
        QTest::mouseRelease(page, Qt::LeftButton, {}, remove);
        QCOMPARE(world.box(), QString("Remove Nu2 from the group?"));
        const int before = world.iqCount();
        page->onKickConfirm();
        QCOMPARE(world.iqCount(), before + 1);
        QVERIFY(world.frame.session.iqs().constLast().req.contains("\"u2\""));
        // The request opens the group's chat: the page is opened again.
        page = world.open();
        QVERIFY(page);

        const QPoint set = memberSpot(page, u2, managerSpot(page));
        moveTo(page, set);
        QTest::mousePress(page, Qt::LeftButton, {}, set);
        QTest::mouseRelease(page, Qt::LeftButton, {}, set);
        QCOMPARE(world.box(), QString::fromUtf8("Make \u300cNu2\u300d manager?"));
        // A manager added elsewhere meanwhile stays in the list sent.
        world.group()->addManager("u5");
        page->onSetManagerConfirm();
        const SentStanza sent = world.frame.session.iqs().constLast();
        for (const char *name : {"u1", "u2", "u5"}) {
            QVERIFY2(QByteArray::fromBase64(sent.req.toLatin1()).contains(name),
                     qPrintable(sent.xml));
        }
        const int sentCount = world.iqCount();
        world.group()->addManager("u2");
        page->onSetManagerConfirm(); // already a manager: nothing
        QCOMPARE(world.iqCount(), sentCount);

        page = world.open();
        QVERIFY(page);
        const int u1 = page->memberRows().indexOf("u1");
        const QPoint del = memberSpot(page, u1, managerSpot(page));
        moveTo(page, del);
        QTest::mousePress(page, Qt::LeftButton, {}, del);
        QTest::mouseRelease(page, Qt::LeftButton, {}, del);
        QCOMPARE(world.box(), QString::fromUtf8("Delete \u300cNu1\u300d manager?"));
    }

    // With members hidden a plain member sees no member rows, the owner does.
    void memberHide() {
        GroupWorld world("member", true);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        moveTo(page, memberSpot(page, 1, page->contentWidth() / 2));
        QCOMPARE(page->hoveredMemberRow(), -1);
    }

    // ---- the texts ----

    // A name the server would refuse keeps the box open with the reason; the name as it
    // stands closes it without a request (a request would tip every member of a change).
    void rename_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << false << 0 << QString(lang(lng_set_groupname_empty));
        QTest::newRow("15") << QString(15, QChar(0x4e2d)) << true << 1 << QString();
        QTest::newRow("16") << QString(16, QChar(0x4e2d)) << false << 0
                            << QString(lang(lng_set_groupname_too_long));
        QTest::newRow("unchanged") << QString("Team") << true << 0 << QString();
        QTest::newRow("other case") << QString("team") << true << 1 << QString();
    }
    void rename() {
        QFETCH(QString, name);
        QFETCH(bool, closes);
        QFETCH(int, requests);
        QFETCH(QString, error);
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QString said;
        const int before = world.iqCount();
        QCOMPARE(page->renameGroup(name, &said), closes);
        QCOMPARE(said, error);
        QCOMPARE(world.iqCount(), before + requests);
    }

    void orvoId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        QTest::newRow("3") << "abc" << QString(lang(lng_set_grouporvoid_length_invalid));
        QTest::newRow("21") << QString(21, 'a')
                            << QString(lang(lng_set_grouporvoid_length_invalid));
        QTest::newRow("4") << "ab12" << QString();
        QTest::newRow("20") << QString(20, '7') << QString();
        QTest::newRow("!") << "abc!e" << QString(lang(lng_set_grouporvoid_content_invalid));
    }
    void orvoId() {
        QFETCH(QString, id);
        QFETCH(QString, error);
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QVERIFY(!page->orvoIdLink()->isHidden());
        QString said;
        const int before = world.iqCount();
        QCOMPARE(page->setOrvoId(id, &said), error.isEmpty());
        QCOMPARE(said, error);
        QCOMPARE(world.iqCount(), before + (error.isEmpty() ? 1 : 0));
        // A refusal by the server shows its description.
        page->onGroupOrvoIDSetResult(3, "taken");
        BackgroundWidget *host = world.frame.window()->layerHost();
        auto *box = qobject_cast<InformBox *>(host ? host->currentBox() : nullptr);
        QVERIFY(box);
        QCOMPARE(box->message().text().original(), QString("Set Orvo ID failed!\ntaken"));
    }

    // The picture chosen in the file dialog: an unreadable file or one more elongated than
    // 10:1 is refused with the page's error; another goes to the crop box of the group.
    void photo_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1000x99") << QSize(1000, 99) << false;
        QTest::newRow("1000x100") << QSize(1000, 100) << true;
        QTest::newRow("99x1000") << QSize(99, 1000) << false;
        QTest::newRow("unreadable") << QSize() << false;
    }
    void photo() {
        QFETCH(QSize, size);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString file = dir.filePath("picture.png");
        if (size.isValid()) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(file));
        } else {
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a picture");
        }
        OpenDialog dialog;
        dialog.answer = file;
        ScopedInstall<FileDialogBackend, &setFileDialogBackend> useDialog(&dialog);
        GroupWorld world("owner");
        PhotoBoxes boxes;
        ScopedInstall<MainFeatureBoxes, &setMainFeatureBoxes> useBoxes(&boxes);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        page->onUpdatePhoto();
        QCOMPARE(dialog.filter,
                 QString("Image files (*.jpg *.jpeg *.png *.gif);;") + cFileFilterAll());
        QCOMPARE(page->errorText(), accepted ? QString() : QString(lang(lng_bad_photo)));
        QCOMPARE(boxes.cropped,
                 accepted ? QString("u1_7 %1x%2").arg(size.width()).arg(size.height()) : QString());
    }

    void capacityAndStatus() {
        GroupWorld world("member");
        world.group()->setCurrentCapacity(quint64(12.5 * 1024 * 1024));
        world.group()->setMaxCapacity(quint64(1024) * 1024 * 1024);
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QCOMPARE(page->capacityText(), QString("12.5MB / 1.0GB"));
        QCOMPARE(page->membersStatus(), QString("5 members"));
        QCOMPARE(page->orvoIdText(), lang(lng_profile_no_orvoid));
        QVERIFY(page->orvoIdLink()->isHidden());
    }

    // ---- the session events ----

    void notFound() {
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        page->onGroupsSearched("u1_7", Xmpp::XmppResultSuccess, {}, false);
        QVERIFY(page->dissolved());
        QVERIFY(!page->isOwner());
        QVERIFY(page->addButton()->isHidden());
        // The stored group is left for the server to settle.
        QCOMPARE(world.group()->members().size(), 5);
        QCOMPARE(page->countMinHeight(), 0);
        page->grab();
    }

    void removedGroupGoesBack() {
        GroupWorld world("owner");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QVERIFY(world.main()->profileWidget());
        world.frame.log.clear();
        page->onPeerRemoved(world.group());
        QVERIFY(!world.main()->profileWidget() || world.main()->profileWidget()->isHidden());
    }

    void escape() {
        GroupWorld world("member");
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        QTest::keyClick(page, Qt::Key_A);
        QVERIFY(world.main()->profileWidget());
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!world.main()->profileWidget() || world.main()->profileWidget()->isHidden());
    }
};

QTEST_MAIN(ProfileGroupTest)
#include "tst_profilegroup.moc"
