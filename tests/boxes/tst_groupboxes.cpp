// The group boxes on the fake layer with the real session manager: the first step of a new
// group (name checks, the photo through the file dialog, the identifier kept across the next
// step, the next box by kind), the owner transfer list (one row per name, the confirmation),
// the own groups list (sections by owner, folding, local and server search, what a press
// opens, rebuilds) and the read-status box (titles, rows, the press).

#include "boxes/ContactsBox.h"
#include "boxes/GroupBoxTargets.h"
#include "boxes/GroupInfoBox.h"
#include "boxes/MembersReadGroupMessageBox.h"
#include "boxes/PeerSelectBox.h"
#include "boxes/PhotoCropBox.h"
#include "boxes/SimpleFoldListBox.h"
#include "boxes/SimpleListBox.h"
#include "lang/lang.h"
#include "protocol/wire/peers.pb.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/inputarea.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include "BoxLayerWorld.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// Answers every open dialog with the next path (empty: cancelled).
class OpenDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &,
                            const QString &filter) override {
        captions << caption;
        filters << filter;
        return answer;
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}

    QString answer;
    QStringList captions, filters;
};

struct Targets : GroupBoxTargets {
    void choosePeer(const QString &name, const QString &messageId) override {
        calls << QStringLiteral("chat %1 %2").arg(name, messageId);
    }
    void showPeerProfile(Xmpp::Peer *peer) override {
        calls << QStringLiteral("profile %1").arg(peer ? peer->name() : QString());
    }
    bool hasStack() override { return stack; }
    void showBackFromStack() override { calls << QStringLiteral("back"); }
    void hideSettings(bool fast) override {
        calls << QStringLiteral("settings %1").arg(fast ? 1 : 0);
    }
    void transferGroupOwner(Xmpp::Peer *group, const QString &newOwner) override {
        calls << QStringLiteral("transfer %1 %2").arg(group ? group->name() : QString(), newOwner);
    }
    QStringList calls;
    bool stack = false;
};

Xmpp::Group *ownedGroup(const char *name, const char *nickname, const char *owner,
                        const QStringList &members, const char *firstUnread = "") {
    Xmpp::Group g(QString::fromLatin1(name));
    g.setAutoSave(false);
    g.setNickname(QString::fromUtf8(nickname));
    g.setOwner(QString::fromLatin1(owner));
    g.setMembers(members);
    g.setFirstUnreadMessage(QString::fromLatin1(firstUnread));
    return Xmpp::peerData()->addGroup(&g, false);
}

QString imageFile(const QString &dir, const char *name, int w, int h) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

QString groupsAnswer(const QStringList &names) {
    wire::PublicMucGetResponse response;
    response.mutable_result()->set_return_code(0);
    response.mutable_result()->set_description("");
    response.set_totalcount(quint64(names.size()));
    for (const QString &name : names) {
        wire::MucroomBasicSearchInfo *found = response.add_publicmuclist();
        wire::MucRoomInfo *info = found->mutable_mucroom();
        info->set_mucroommname(name.toStdString());
        info->set_versioncode(1);
        info->set_subject(QString(QStringLiteral("Found ") + name).toStdString());
        info->set_owner("u105");
        found->set_ismember(false);
        found->mutable_owner()->set_username("u105");
        found->mutable_owner()->set_nickname("Owner");
    }
    return QString::fromLatin1(protobuf::base64ByteArrayFrom(&response));
}

const QStringList kMembers{QStringLiteral("u100"), QStringLiteral("u101"), QStringLiteral("u102")};

} // namespace

class TestGroupBoxes : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    Targets *_targets = nullptr;
    GroupBoxTargets *_previousTargets = nullptr;

    QList<SentStanza> searches(const SessionFixture &session) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String("publicmuc")) out << s;
        return out;
    }

private slots:
    void initTestCase() { _world.start(); }
    void init() {
        _world.enter();
        _targets = new Targets;
        _previousTargets = setGroupBoxTargets(_targets);
    }
    void cleanup() {
        _world.leave();
        Xmpp::peerData()->clear();
        setGroupBoxTargets(_previousTargets);
        delete std::exchange(_targets, nullptr);
    }

    void newGroupName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces only") << QStringLiteral("    ") << false << QString();
        QTest::newRow("15 units") << QStringLiteral("abcdefghijklmno") << true << QString();
        QTest::newRow("15 units in spaces")
            << QStringLiteral("  abcdefghijklmno  ") << true << QString();
        QTest::newRow("16 units") << QStringLiteral("abcdefghijklmnop") << false
                                  << QStringLiteral("Group Name limited to 15 characters");
        // Two surrogate pairs count four units.
        QTest::newRow("16 units with pairs")
            << (QStringLiteral("abcdefghijkl") + QString::fromUcs4(U"\U0001F600\U0001F600"))
            << false << QStringLiteral("Group Name limited to 15 characters");
    }
    void newGroupName() {
        QFETCH(QString, name);
        QFETCH(bool, next);
        QFETCH(QString, error);
        SessionFixture session;
        auto *box = _world.show(new GroupInfoBox(CreatingNewGroup, false, nullptr));
        QCOMPARE(box->nameField()->elidedPlaceholder().isEmpty(), false);
        box->nameField()->setText(name);
        box->onNext();
        QCOMPARE(qobject_cast<CreateGroupPeerSelectBox *>(_world.layer->current) != nullptr, next);
        QCOMPARE(box->errorText(), error);
        QCOMPARE(box->nameField()->decoration().error(), !next);
        if (next) return;
        // The next edit clears the mark and the line under the field.
        box->nameField()->setText(QStringLiteral("Team"));
        QVERIFY(box->errorText().isEmpty());
        QVERIFY(!box->nameField()->decoration().error());
    }

    void newGroupNextStep() {
        SessionFixture session;
        auto *box = _world.show(new GroupInfoBox(CreatingNewGroup, false, nullptr));
        const QString identifier = box->groupIdentifier();
        QVERIFY2(QRegularExpression(QStringLiteral("^u100_\\d+$")).match(identifier).hasMatch(),
                 qPrintable(identifier));
        QCOMPARE(box->cancelButton()->fullText(), lang(lng_cancel).toUpper());
        box->nameField()->setText(QStringLiteral("Team"));
        box->onNameSubmit(); // Enter with the description hidden goes on
        auto *picker = qobject_cast<CreateGroupPeerSelectBox *>(_world.layer->current);
        QVERIFY(picker);
        QVERIFY(box->isHidden());
        // Back: the first step again, as it was.
        picker->onClose();
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
        QCOMPARE(box->groupIdentifier(), identifier);
        QCOMPARE(box->nameField()->getLastText(), QStringLiteral("Team"));
        box->onNext();
        QVERIFY(qobject_cast<CreateGroupPeerSelectBox *>(_world.layer->current));
        QCOMPARE(box->groupIdentifier(), identifier);
    }

    void newGroupKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("description");
        QTest::newRow("voice") << int(CreatingVoiceConference)
                               << QStringLiteral("Voice conference subject")
                               << QStringLiteral("NEXT") << false;
        QTest::newRow("video") << int(CreatingVideoConference)
                               << QStringLiteral("Video conference subject")
                               << QStringLiteral("NEXT") << false;
        QTest::newRow("channel") << int(CreatingNewChannel)
                                 << QStringLiteral("Video conference subject")
                                 << QStringLiteral("CREATE") << true;
    }
    void newGroupKinds() {
        QFETCH(int, kind);
        QFETCH(QString, placeholder);
        QFETCH(QString, next);
        QFETCH(bool, description);
        SessionFixture session;
        auto *box = _world.show(new GroupInfoBox(CreatingGroupType(kind), true, nullptr));
        QCOMPARE(box->nameField()->elidedPlaceholder(), placeholder);
        QCOMPARE(box->nextButton()->fullText(), next);
        QCOMPARE(box->cancelButton()->fullText(), QStringLiteral("BACK"));
        QCOMPARE(!box->descriptionField()->isHidden(), description);
        QCOMPARE(box->groupIdentifier().isEmpty(), kind == CreatingNewChannel);
        box->nameField()->setText(QStringLiteral("Weekly"));
        box->onNext();
        // A conference goes on to the member chooser; a channel's Create goes nowhere.
        QVERIFY(!qobject_cast<CreateGroupPeerSelectBox *>(_world.layer->current));
        auto *chooser = qobject_cast<ContactsBox *>(_world.layer->current);
        QCOMPARE(chooser != nullptr, kind != CreatingNewChannel);
        if (chooser) QCOMPARE(chooser->inner()->creating(), CreatingGroupType(kind));
        QVERIFY(box->errorText().isEmpty());
    }

    void newGroupPhoto_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("crop");
        QTest::newRow("1000x100") << QStringLiteral("wide.png") << true;
        QTest::newRow("1001x100") << QStringLiteral("wider.png") << false;
        QTest::newRow("100x1001") << QStringLiteral("tall.png") << false;
        QTest::newRow("unreadable") << QStringLiteral("broken.png") << false;
        QTest::newRow("cancelled") << QString() << false;
    }
    void newGroupPhoto() {
        QFETCH(QString, file);
        QFETCH(bool, crop);
        SessionFixture session;
        const QString dir = QDir::currentPath();
        imageFile(dir, "wide.png", 1000, 100);
        imageFile(dir, "wider.png", 1001, 100);
        imageFile(dir, "tall.png", 100, 1001);
        QFile broken(dir + QStringLiteral("/broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        OpenDialog dialog;
        dialog.answer = file.isEmpty() ? QString() : dir + QLatin1Char('/') + file;
        FileDialogBackend *previous = setFileDialogBackend(&dialog);
        auto *box = _world.show(new GroupInfoBox(CreatingNewGroup, false, nullptr));
        // A press on the photo square opens the dialog.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->photoRect().center());
        setFileDialogBackend(previous);
        QCOMPARE(dialog.captions, QStringList(QStringLiteral("Choose images")));
        QVERIFY(dialog.filters.first().startsWith(QStringLiteral("Image files (*.")));
        auto *cropBox = qobject_cast<PhotoCropBox *>(_world.layer->current);
        QCOMPARE(cropBox != nullptr, crop);
        if (!crop) {
            QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
            QVERIFY(box->photoPreview().isNull());
            return;
        }
        QCOMPARE(cropBox->caption(), QStringLiteral("Select a square area for group photo"));
        cropBox->onSend();
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
        QCOMPARE(box->photo().width(), box->photo().height());
        QVERIFY(!box->photoPreview().isNull());
        // With a photo, hovering no longer animates the square's background.
        const double before = box->photoHover();
        QTest::mouseMove(box, box->photoRect().center());
        QCOMPARE(box->photoHover(), before);
        QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
    }

    void transferList() {
        SessionFixture session;
        OrganizationFixture organization;
        Xmpp::Group *group = Xmpp::peerData()->group(QStringLiteral("g_secure"));
        QVERIFY(group);
        // The own row, a name without a stored user, then a member.
        auto *box = _world.show(new SimpleListBox(
            {QStringLiteral("u100"), QStringLiteral("u999"), QStringLiteral("u101")}, 2, group,
            QStringLiteral("Change Owner")));
        ContentInner *inner = box->inner();
        QCOMPARE(inner->height(), 3 * inner->rowHeight());
        inner->chooseRow(0);
        inner->chooseRow(1);
        inner->chooseRow(7);
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
        // A press on the third row's band picks the member shown there.
        const QPoint third(20, 2 * inner->rowHeight() + inner->rowHeight() / 2);
        QTest::mouseMove(inner, third);
        QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, third);
        auto *confirm = qobject_cast<ConfirmBox *>(_world.layer->current);
        QVERIFY(confirm);
        const QString shown = Xmpp::peerData()->user(QStringLiteral("u101"))->displayName();
        QCOMPARE(confirm->message().text().original(),
                 QStringLiteral("Transfer Group to %1?").arg(shown));
        QCOMPARE(confirm->confirmButton()->fullText(), QStringLiteral("CHANGE OWNER"));
        QCOMPARE(confirm->cancelButton()->fullText(), QStringLiteral("CANCEL"));
        confirm->onCancel();
        _world.env->step(300);
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
        QVERIFY(_targets->calls.isEmpty());
        inner->chooseRow(2);
        qobject_cast<ConfirmBox *>(_world.layer->current)->onConfirmed();
        QCOMPARE(_targets->calls, QStringList(QStringLiteral("transfer g_secure u101")));
    }

    void myGroupsSections() {
        SessionFixture session;
        ownedGroup("g1", "Alpha", "u100", kMembers);
        ownedGroup("g2", "Beta", "u100", kMembers);
        ownedGroup("g3", "Gamma", "u101", kMembers, "m-7");
        ownedGroup("g4", "Delta", "u101", kMembers);
        ownedGroup("g5", "Zoo", "u102", kMembers);
        const QStringList joined{QStringLiteral("g1"), QStringLiteral("g2"),
                                 QStringLiteral("g3"), QStringLiteral("g4"),
                                 QStringLiteral("g5"), QStringLiteral("g_gone")};
        Xmpp::peerData()->setJoinedGroups(joined, false);
        auto *box = _world.show(new SimpleFoldListBox(joined, 1));
        QCOMPARE(box->titleText(), QStringLiteral("Group List (6)"));
        FoldContentInner *inner = box->inner();
        QCOMPARE(inner->sections().size(), 2);
        const FoldTitle *mine = inner->sections().value(1), *others = inner->sections().value(2);
        QCOMPARE(mine->text(), QStringLiteral("Group Created by Me"));
        QCOMPARE(mine->count(), 2);
        QCOMPARE(others->text(), QStringLiteral("Group Created by Others"));
        QCOMPARE(others->count(), 3);
        const int row = inner->rowHeight(), band = int(st::boxTitleHeight) / 2;
        QCOMPARE(inner->contentHeight(), 2 * band + 5 * row);

        // A press on the first band folds its section; a press on a row opens the chat at
        // the group's first unread message.
        inner->pressAt(QPoint(10, band / 2));
        QVERIFY(!mine->open());
        QCOMPARE(inner->contentHeight(), 2 * band + 3 * row);
        inner->pressAt(QPoint(10, band + band + row / 2));
        QCOMPARE(_targets->calls, QStringList(QStringLiteral("chat g3 m-7")));
        QCOMPARE(_world.layer->hideCalls, 1);
    }

    void myGroupsRebuild() {
        SessionFixture session;
        ownedGroup("g1", "Alpha", "u100", kMembers);
        auto *box = _world.show(new SimpleFoldListBox({}, 1));
        QCOMPARE(box->titleText(), QStringLiteral("Group List"));
        QVERIFY(box->inner()->sections().isEmpty());
        // Joining a group while the box is open builds both sections, open.
        Xmpp::peerData()->setJoinedGroups({QStringLiteral("g1")}, false);
        emit session.manager->peersGroupAdded(Xmpp::peerData()->group(QStringLiteral("g1")));
        QCOMPARE(box->inner()->sections().size(), 2);
        QCOMPARE(box->inner()->sections().value(1)->count(), 1);
        QCOMPARE(box->titleText(), QStringLiteral("Group List (1)"));
        Xmpp::peerData()->setJoinedGroups({}, false);
        emit session.manager->peersPeerRemoved(nullptr);
        QVERIFY(box->inner()->sections().isEmpty());
    }

    void myGroupsLocalSearch_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("requests");
        // The key's first character must stand in the display name as written: "Zoo" is not
        // found by "z", nor "Gamma" by "gam" (the key is lower case), "Alpha" is by "a".
        QTest::newRow("capital first") << QString() << "z" << QStringList{} << 0;
        QTest::newRow("first letter")
            << QString() << "a" << QStringList{"g1", "g2", "g3", "g4"} << 0;
        QTest::newRow("substring") << QString() << "ta" << QStringList{"g2", "g4"} << 1;
        QTest::newRow("subsequence") << QString() << "aa" << QStringList{"g1", "g3"} << 1;
        QTest::newRow("upper typed") << QString() << "GAM" << QStringList{} << 1;
        QTest::newRow("nothing") << QString() << "q" << QStringList{} << 0;
        // A text that finds nothing replaces what the earlier text found.
        QTest::newRow("typed over") << "al"
                                    << "xyz" << QStringList{} << 2;
        QTest::newRow("spaces over") << "al"
                                     << "   " << QStringList{} << 1;
    }
    void myGroupsLocalSearch() {
        QFETCH(QString, before);
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        QFETCH(int, requests);
        SessionFixture session;
        ownedGroup("g1", "Alpha", "u100", kMembers);
        ownedGroup("g2", "Beta", "u100", kMembers);
        ownedGroup("g3", "Gamma", "u101", kMembers);
        ownedGroup("g4", "Delta", "u101", kMembers);
        ownedGroup("g5", "Zoo", "u102", kMembers);
        const QStringList joined{"g1", "g2", "g3", "g4", "g5"};
        auto *box = _world.show(new SimpleFoldListBox(joined, 1));
        if (!before.isEmpty()) {
            box->filter()->setText(before);
            QVERIFY(!box->inner()->localResults().isEmpty());
        }
        box->filter()->setText(filter);
        QVERIFY(box->searching());
        QVERIFY(box->createLink()->isHidden());
        QCOMPARE(box->inner()->localResults(), found);
        QCOMPARE(searches(session).size(), requests);
        const int rows = box->inner()->localResults().size();
        QCOMPARE(box->inner()->contentHeight(),
                 rows ? rows * box->inner()->rowHeight() + int(st::boxTitleHeight) / 2
                      : 2 * box->inner()->rowHeight());
        // Emptying the filter goes back to the sections.
        box->filter()->setText(QString());
        QVERIFY(!box->searching());
        QVERIFY(box->inner()->localResults().isEmpty());
        QVERIFY(!box->createLink()->isHidden());
    }

    void myGroupsServerSearch() {
        SessionFixture session;
        OrganizationFixture organization; // users u100..; g_secure joined (u100 a member)
        ownedGroup("g1", "Alpha", "u100", kMembers);
        const QStringList joined{"g1"};
        auto *box = _world.show(new SimpleFoldListBox(joined, 1));
        box->filter()->setText(QStringLiteral("al"));
        box->filter()->setText(QStringLiteral("alp"));
        const QList<SentStanza> sent = searches(session);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(box->pendingSearch(), sent.last().id);
        // The public groups whose names match, the first 1000.
        const auto request = sent.last().payload<wire::PublicMucGetRequest>();
        QCOMPARE(request.index(), quint64(1));
        QCOMPARE(request.len(), quint64(1000));
        QCOMPARE(QString::fromStdString(request.filter()), QStringLiteral("alp"));
        // The answer to the earlier search is not taken.
        QVERIFY(session.answerText(sent.first(), groupsAnswer({"g_stale"})));
        QVERIFY(box->inner()->serverResultNames().isEmpty());
        // The last one is, without the groups listed locally.
        QVERIFY(session.answerText(sent.last(), groupsAnswer({"g1", "g_found"})));
        QCOMPARE(box->inner()->serverResultNames(), QStringList(QStringLiteral("g_found")));
        QCOMPARE(box->inner()->contentHeight(),
                 2 * box->inner()->rowHeight() + int(st::boxTitleHeight) / 2);
        // A press on the found group (the own account is not in it) opens its profile from
        // the registry, which keeps it after the box is gone.
        const int row = box->inner()->rowHeight();
        box->inner()->pressAt(QPoint(10, row + int(st::boxTitleHeight) / 2 + row / 2));
        QCOMPARE(_targets->calls, QStringList(QStringLiteral("profile g_found")));
        QVERIFY(Xmpp::peerData()->group(QStringLiteral("g_found")));
        // One character: no search, and what the earlier text found goes with it.
        box->filter()->setText(QStringLiteral("a"));
        QCOMPARE(searches(session).size(), 2);
        QVERIFY(box->inner()->serverResultNames().isEmpty());
        box->filter()->setText(QStringLiteral("alp"));
        QVERIFY(session.answerText(searches(session).last(), groupsAnswer({"g_found"})));
        QCOMPARE(box->inner()->serverResultNames(), QStringList(QStringLiteral("g_found")));
        box->filter()->setText(QString());
        QVERIFY(box->inner()->serverResultNames().isEmpty());
        QVERIFY(box->pendingSearch().isEmpty());
    }

    void readStatusTitles_data() {
        QTest::addColumn<int>("burn");
        QTest::addColumn<QStringList>("unread");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("unreadTitle");
        QTest::addColumn<QString>("readTitle");
        const QStringList two{"u101", "u102"}, three{"u103", "u104", "u105"};
        QTest::newRow("read") << 0 << two << three << QStringLiteral("Unread members (2)")
                              << QStringLiteral("Read members (3)");
        QTest::newRow("burn") << 1 << two << three << QStringLiteral("Unburnt members (2)")
                              << QStringLiteral("Burned members (3)");
        QTest::newRow("empty") << 0 << QStringList() << QStringList()
                               << QStringLiteral("Unread members")
                               << QStringLiteral("Read members");
    }
    void readStatusTitles() {
        QFETCH(int, burn);
        QFETCH(QStringList, unread);
        QFETCH(QStringList, read);
        QFETCH(QString, unreadTitle);
        QFETCH(QString, readTitle);
        SessionFixture session;
        OrganizationFixture organization;
        auto *box = _world.show(
            new MembersReadGroupMessageBox(QStringLiteral("g_big"), burn, unread, read));
        QCOMPARE(box->unreadTitle(), unreadTitle);
        QCOMPARE(box->readTitle(), readTitle);
        QCOMPARE(box->unreadList()->height(), unread.isEmpty()
                                                  ? int(st::noContactsHeight)
                                                  : unread.size() * box->unreadList()->rowHeight());
    }

    void readStatusRows() {
        SessionFixture session;
        OrganizationFixture organization;
        // A group of 3: two rows per list, whatever the window's height.
        auto *box = _world.show(new MembersReadGroupMessageBox(
            QStringLiteral("g_secure"), 0,
            {QStringLiteral("u102"), QStringLiteral("u999"), QStringLiteral("u102")},
            {QStringLiteral("u101")}));
        QCOMPARE(box->rowsPerList(), 2);
        // The name passed twice once; the unknown one keeps its row under its name.
        QCOMPARE(box->unreadList()->rows().size(), 2);
        QVERIFY(box->unreadList()->rows().contains(QStringLiteral("u999")));
        QCOMPARE(box->unreadList()->rowData(QStringLiteral("u999")).name.original(),
                 QStringLiteral("u999"));
        QCOMPARE(box->unreadTitle(), QStringLiteral("Unread members (3)"));
        // The unknown member does nothing; a stored one closes everything, then the profile.
        const int unknown = box->unreadList()->rows().indexOf(QStringLiteral("u999"));
        QVERIFY(!box->unreadList()->chooseRow(unknown));
        QVERIFY(_targets->calls.isEmpty());
        _targets->stack = true;
        QVERIFY(box->readList()->chooseRow(0));
        QCOMPARE(_targets->calls, QStringList({QStringLiteral("settings 1"), QStringLiteral("back"),
                                               QStringLiteral("profile u101")}));
        QCOMPARE(_world.layer->hideCalls, 1);
    }

    void readStatusUnknownGroup() {
        SessionFixture session;
        OrganizationFixture organization;
        // No stored group: the window alone decides the rows (no crash on the missing group).
        auto *box = _world.show(new MembersReadGroupMessageBox(QStringLiteral("g_left"), 0,
                                                               {QStringLiteral("u101")}, {}));
        QVERIFY(box->rowsPerList() > 2);
        QCOMPARE(box->unreadList()->rows(), QStringList(QStringLiteral("u101")));
        _targets->stack = false;
        QVERIFY(box->unreadList()->chooseRow(0));
        QCOMPARE(_targets->calls,
                 QStringList({QStringLiteral("settings 1"), QStringLiteral("profile u101")}));
    }

    void readStatusOrder() {
        SessionFixture session;
        OrganizationFixture organization;
        OrganizationFixture::user(QStringLiteral("u301"), "Same", Xmpp::User::Male, 0, "", "");
        OrganizationFixture::user(QStringLiteral("u302"), "Same", Xmpp::User::Male, 0, "", "");
        OrganizationFixture::user(QStringLiteral("u303"), "Able", Xmpp::User::Male, 0, "", "");
        OrganizationFixture::group("g_order", false, {"u301", "u302", "u303"});
        MembersReadGroupMessageInner list(QStringLiteral("g_order"), nullptr);
        list.addNames({QStringLiteral("u302"), QStringLiteral("u301"), QStringLiteral("u303")});
        // Ascending by the name key; equal keys in the order passed.
        QCOMPARE(list.rows(), QStringList({QStringLiteral("u303"), QStringLiteral("u302"),
                                           QStringLiteral("u301")}));
    }
};

QTEST_MAIN(TestGroupBoxes)
#include "tst_groupboxes.moc"
