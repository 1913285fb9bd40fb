// The member picker against the real session manager and a small organisation: the two lists
// with ticks (held rows inert, tick and untick, the tree's rows for ticked strangers), the
// footer, the box's copies of the ticks between views, its title counters, and what submit
// sends and does with the creation result (only its own), and the invitation.

#include "boxes/OrganizationListBoxFoot.h"
#include "boxes/PeerSelectBox.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include "BoxLayerWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

// A person's row is keyed by the name with 0 as second part. The public row differs in both: it
// has an empty name and kPublicRowId.
OCKey who(const char *name) { return OCKey(QString::fromLatin1(name), 0); }

// Takes the member names out of a sent request in the order they were written, so comparing with a
// QStringList checks the order too. Text that is not a JSON object, or one without "members",
// gives an empty list rather than an error.
QStringList jsonMembers(const QString &req) {
    QStringList out;
    const QJsonArray array =
        QJsonDocument::fromJson(req.toUtf8()).object().value(QStringLiteral("members")).toArray();
    for (const QJsonValue &v : array) out << v.toString();
    return out;
}

// The recorders below are free functions with nowhere of their own to keep a result, so they write
// to these globals. init() resets both before each test, which lets the tests compare with
// absolute values such as 1.
int settingsClosed = 0;
QStringList uploadedPhotos;
void recordSettings() { ++settingsClosed; }
void recordPhoto(const QImage &, const QString &group) { uploadedPhotos << group; }

// Clicks through the delegate's own entry point, without a mouse event. The row index is the key's
// position in shownKeys(), so the key must be on show: for a missing one indexOf() gives -1, and
// that is passed on as it is.
void clickRow(OrganizationContactListView *list, const OCKey &key) {
    list->mouseEventItemIndex(list->listView(), list->shownKeys().indexOf(key),
                              ListViewDelegate::MouseClick);
}

// The row as the list paints it, on the page's white, without hover.
QImage rowPicture(ListViewDelegate *delegate, ListView *list, int index) {
    ListViewRow *row = list->rowByIndex(index);
    // A null image has no pixels, so darkLeftOfCheck() counts 0 for it and the caller's check for
    // a positive count catches the missing row.
    if (!row) return QImage();
    QImage image(row->width(), row->height(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before painting. White also
    // makes text drawn in white disappear, which is what the row test looks for.
    image.fill(Qt::white);
    Painter p(&image);
    delegate->paintItem(p, list, index, 0);
    return image;
}

// The number of dark pixels (the texts) left of the check mark's place.
int darkLeftOfCheck(const QImage &row) {
    int dark = 0;
    // The count stops where the check mark begins. The mark comes and goes with the tick, so
    // including it would change the number even when the texts stay the same.
    const int right = row.width() -
                      int(st::contactsPadding.right() + st::contactsCheckPosition.x()) -
                      st::contactsCheckActiveIcon.pxWidth();
    for (int y = 0; y < row.height(); ++y) {
        for (int x = 0; x < right; ++x) {
            // White has a grey value of 255 and black 0. The limit of 96 takes in the dark strokes
            // of the texts and leaves out the background and the paler pixels at the edges of
            // letters.
            if (qGray(row.pixel(x, y)) < 96) ++dark;
        }
    }
    return dark;
}

// The session and the organisation that one test works with. Members are built in the order
// declared and destroyed in reverse, so the organisation exists only while the session does; keep
// the session first. Declare a Picker before the lists and boxes of a test, so that it is there
// when they are built.
struct Picker {
    SessionFixture session;
    OrganizationFixture organization;
    Picker() { session.clientState = 2; }
    // Picks the recorded requests with this element name and keeps their order, so last() is the
    // newest one. The list is a copy taken at the call: requests sent later need another call.
    QList<SentStanza> sentOf(const char *element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
};

} // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around each test
// and each row of its _data slot. The layer world is shared by all tests, while the session data
// is made anew by each test that declares a Picker.
class TestPeerSelect : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() {
        _world.enter();
        settingsClosed = 0;
        uploadedPhotos.clear();
    }
    // Qt Test calls this after a failed test as well, where QVERIFY or QCOMPARE has returned
    // early, so the next test still starts from a world that was left properly.
    void cleanup() { _world.leave(); }

    void treeTicks() {
        Picker picker;
        QWidget parent;
        PeerSelectListView tree({QStringLiteral("u106")}, &parent);
        tree.resize(364, 500);
        QSignalSpy ticked(&tree, &PeerSelectListView::selectedPeer);
        QSignalSpy unticked(&tree, &PeerSelectListView::unSelectedPeer);
        QSignalSpy publicRow(&tree, &PeerSelectListView::selectedPublic);

        clickRow(&tree, who("u106")); // held: inert
        QVERIFY(tree.selectedPeers().isEmpty());
        // The sum is 0 only if neither signal was sent, so a held row that ticks and unticks again
        // at once would fail here.
        QCOMPARE(ticked.count() + unticked.count(), 0);
        // Two clicks on the same row: the first ticks it, the second takes the tick away. The
        // selection ends empty, with one signal of each kind.
        clickRow(&tree, who("u107"));
        clickRow(&tree, who("u107"));
        QVERIFY(tree.selectedPeers().isEmpty());
        QCOMPARE(ticked.count(), 1);
        QCOMPARE(unticked.count(), 1);
        QCOMPARE(ticked.first().first().toString(), QStringLiteral("u107"));
        QCOMPARE(unticked.first().first().toString(), QStringLiteral("u107"));
        clickRow(&tree, OCKey(QString(), OrganizationContactListView::kPublicRowId));
        QCOMPARE(publicRow.count(), 1);

        // A ticked stranger gets one row at the end; unknown names stay selected, rowless.
        OrganizationFixture::user(QStringLiteral("u201"), "Pia", Xmpp::User::Female, 12, "", "");
        // Counted after the stranger's user record is made, so the growth measured below comes
        // from the tick alone.
        const int rows = tree.shownKeys().size();
        // One name of each kind: u201 has a user record but no row, u999 has neither, and u101 is
        // in the tree already. Only the first needs a new row, hence rows + 1.
        QStringList selected(
            {QStringLiteral("u201"), QStringLiteral("u999"), QStringLiteral("u101")});
        tree.setSelectedPeers(selected);
        // The same list a second time must not add a second row for u201.
        tree.setSelectedPeers(selected);
        QCOMPARE(tree.shownKeys().size(), rows + 1);
        QCOMPARE(tree.shownKeys().last(), who("u201"));
        QCOMPARE(tree.selectedPeers(), selected);
        // The three selected names, with the rowless u999 among them, and the held u106 make 4.
        QCOMPARE(tree.selectAndHoldCount(), 4);
        // Leaving the stranger out of the selection takes its row away again, from the shown keys,
        // from the root's contacts and from the list of added strangers.
        tree.setSelectedPeers({QStringLiteral("u101")});
        QCOMPARE(tree.shownKeys().size(), rows);
        QVERIFY(!tree.rootItem()->childContacts().contains(QStringLiteral("u201")));
        QVERIFY(tree.addedStrangers().isEmpty());
    }

    // A ticked or held person keeps the name on the row: the row's fill is white, and the
    // name was drawn white on it, leaving only the job title and the check.
    void chosenRowsKeepTheirNames_data() {
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("held");
        QTest::newRow("ticked in the tree") << false << false;
        QTest::newRow("held in the tree") << false << true;
        QTest::newRow("ticked in the search") << true << false;
        QTest::newRow("held in the search") << true << true;
    }
    void chosenRowsKeepTheirNames() {
        QFETCH(bool, search);
        QFETCH(bool, held);
        Picker picker;
        QWidget parent;
        const QString name = QStringLiteral("u107");
        PeerSelectListView tree({}, &parent);
        PeerSelectFilterListView filter(&parent);
        tree.resize(364, 500);
        filter.resize(364, 500);
        filter.addNewNode(new OCContactItem(name, 0));
        // Shown, so that the lists lay their rows out at their width.
        parent.resize(364, 500);
        parent.show();
        // The filter list has a single row, so index 0 is right for it. In the tree the position
        // has to be looked up.
        int index = 0;
        if (!search) index = tree.shownKeys().indexOf(who("u107"));
        QVERIFY(index >= 0);
        // Paints the row afresh at each call, so the same lambda gives the picture before and
        // after the choice.
        const auto picture = [&] {
            return search ? rowPicture(&filter, filter.listView(), index)
                          : rowPicture(&tree, tree.listView(), index);
        };
        const int plain = darkLeftOfCheck(picture());
        // Without this a row that paints no text at all would pass, as 0 equals 0 at the end.
        QVERIFY(plain > 0);
        // Both lists get the held name, though the picture is taken from just one of them. The
        // clicks in the other branches are confirmed through selectedPeers(), because a click
        // without effect would leave the row as it was and pass.
        if (held) {
            tree.setHoldPeers({name});
            filter.setHoldPeers({name});
        } else if (search) {
            filter.mouseEventItemIndex(filter.listView(), index, ListViewDelegate::MouseClick);
            QCOMPARE(filter.selectedPeers(), QStringList(name));
        } else {
            clickRow(&tree, who("u107"));
            QCOMPARE(tree.selectedPeers(), QStringList(name));
        }
        // The count must match exactly. If the name turned white on the white fill, its pixels
        // would drop out and only those of the job title would be left.
        QCOMPARE(darkLeftOfCheck(picture()), plain);
    }

    void filterTicks() {
        Picker picker;
        QWidget parent;
        PeerSelectFilterListView list(&parent);
        list.resize(364, 500);
        list.addNewNode(new OCContactItem(QStringLiteral("u101"), 0));
        list.addNewNode(new OCContactItem(QStringLiteral("u102"), 0));
        list.setHoldPeers({QStringLiteral("u102")});
        QSignalSpy ticked(&list, &PeerSelectFilterListView::selectedPeer);
        // Rows stand in the order they were added, so index 1 is the held u102 and index 0 the
        // free u101.
        list.mouseEventItemIndex(list.listView(), 1, ListViewDelegate::MouseClick);
        QCOMPARE(ticked.count(), 0);
        list.mouseEventItemIndex(list.listView(), 0, ListViewDelegate::MouseClick);
        QCOMPARE(list.selectedPeers(), QStringList(QStringLiteral("u101")));
        QCOMPARE(ticked.count(), 1);
        QCOMPARE(_world.layer->hideCalls, 0); // never opens a profile
    }

    void footer() {
        QWidget parent;
        parent.resize(364, 100);
        OrganizationListBoxFoot foot(&parent, QStringLiteral("Ok"), QStringLiteral("Back"));
        foot.resize(364, foot.height());
        parent.show(); // the resize reaches a shown footer
        QCOMPARE(foot.height(), int(st::organizationListBoxFootHeight));
        const int submitWidth = foot.submitButton->width(), cancelX = foot.cancelButton->x();
        // The submit button is anchored at the right: its right edge lies the padding's width
        // short of the 364 pixels.
        QCOMPARE(foot.submitButton->x() + submitWidth, 364 - int(st::boxButtonPadding.right()));
        foot.setButtonText(QStringLiteral("A much longer text"), QStringLiteral("Back"));
        const int growth = foot.submitButton->width() - submitWidth;
        QVERIFY(growth > 0);
        // The cancel text is unchanged, so this button keeps its width and moves left by what the
        // submit button gained: 40 pixels more there would lower this x by 40.
        QCOMPARE(foot.cancelButton->x(), cancelX - growth);
    }

    void viewCopies() {
        Picker picker;
        auto *box = _world.show(new CreateGroupPeerSelectBox(
            QStringLiteral("u100_1"), QStringLiteral("Team"), QImage(), int(st::boxWideWidth)));
        QCOMPARE(box->titleText(), QStringLiteral("Add Members"));
        QCOMPARE(box->titleCounter(), QStringLiteral("0")); // the own user is held
        clickRow(box->contactTree(), who("u106"));
        QCOMPARE(box->titleCounter(), QStringLiteral("1"));
        box->onFilterUpdate(); // an empty filter reported again keeps the tree's ticks
        QCOMPARE(box->contactTree()->selectedPeers(), QStringList(QStringLiteral("u106")));

        // Typing: the tree's ticks and held names go into the filter list.
        box->filter()->setText(QStringLiteral("p"));
        QVERIFY(box->contactTree()->isHidden());
        QVERIFY(!box->filterList()->isHidden());
        QCOMPARE(box->filterList()->selectedPeers(), QStringList(QStringLiteral("u106")));
        QCOMPARE(box->filterList()->holdPeers(), QStringList(QStringLiteral("u100")));
        QCOMPARE(box->footer()->cancelButton->fullText(), QStringLiteral("BACK"));
        QCOMPARE(box->searchTimer().interval(), 900);

        // A found stranger ticked in the filter list, then the filter emptied: the tick shows
        // in the tree as a row at its end; held names are not copied back.
        OrganizationFixture::user(QStringLiteral("u201"), "Pia", Xmpp::User::Female, 12, "", "");
        box->filterList()->addNewNode(new OCContactItem(QStringLiteral("u201"), 0));
        // u107 is held in the filter list alone. If held names were copied back, the tree would
        // show it next to u100 further down.
        box->filterList()->setHoldPeers({QStringLiteral("u100"), QStringLiteral("u107")});
        box->filterList()->mouseEventItemIndex(box->filterList()->listView(), 0,
                                               ListViewDelegate::MouseClick);
        box->onBack(); // with text: clears the filter, the box stays
        QVERIFY(!box->contactTree()->isHidden());
        QVERIFY(box->filterList()->isHidden());
        QVERIFY(box->filterList()->selectedPeers().isEmpty());
        QCOMPARE(box->contactTree()->selectedPeers(),
                 QStringList({QStringLiteral("u106"), QStringLiteral("u201")}));
        QCOMPARE(box->contactTree()->holdPeers(), QStringList(QStringLiteral("u100")));
        QCOMPARE(box->contactTree()->shownKeys().last(), who("u201"));
        QCOMPARE(box->titleCounter(), QStringLiteral("2"));

        // Public users while the discovery switch is off: the information box instead.
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = false;
        clickRow(box->contactTree(), OCKey(QString(), OrganizationContactListView::kPublicRowId));
        // The cast gives null both for an empty layer and for a box of another type, so one check
        // covers the two.
        auto *inform = qobject_cast<InformBox *>(_world.layer->current);
        QVERIFY(inform);
    }

    void create() {
        Picker picker;
        // The setters are static and hand back the previous function. It is kept here and set
        // again at the end, so the recorders do not stay in place for later tests.
        const auto previousCloser = CreateGroupPeerSelectBox::setSettingsCloser(&recordSettings);
        const auto previousUploader = CreateGroupPeerSelectBox::setPhotoUploader(&recordPhoto);
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::red);
        auto *box = _world.show(new CreateGroupPeerSelectBox(
            QStringLiteral("u100_7"), QStringLiteral("Team"), photo, int(st::boxWideWidth)));
        clickRow(box->contactTree(), who("u106"));
        clickRow(box->contactTree(), who("u107"));
        box->onSubmit();
        box->onSubmit(); // the second request replaces the pending one
        const QList<SentStanza> sent = picker.sentOf("create");
        QCOMPARE(sent.size(), 2);
        // The own user leads the list without being ticked, followed by the two ticked names.
        QCOMPARE(
            jsonMembers(sent.last().req),
            QStringList({QStringLiteral("u100"), QStringLiteral("u106"), QStringLiteral("u107")}));
        QVERIFY(sent.last().req.contains(QStringLiteral("Team")));
        QCOMPARE(box->pendingRequest(), sent.last().id);

        // The first request's answer, and another box's, change nothing.
        QVERIFY(picker.session.answer(sent.first().id, QStringLiteral("result")));
        emit picker.session.manager->groupCreated(QStringLiteral("other"), Xmpp::XmppResultSuccess,
                                                  QString());
        QCOMPARE(_world.layer->hideCalls, 0);
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
        // Only the answer to the pending request finishes the job: the layer is hidden once, the
        // settings are closed once, and the photo goes to the uploader under the new group's id.
        QVERIFY(picker.session.answer(sent.last().id, QStringLiteral("result")));
        QCOMPARE(_world.layer->hideCalls, 1);
        QCOMPARE(settingsClosed, 1);
        QCOMPARE(uploadedPhotos, QStringList(QStringLiteral("u100_7")));
        CreateGroupPeerSelectBox::setSettingsCloser(previousCloser);
        CreateGroupPeerSelectBox::setPhotoUploader(previousUploader);
    }

    void createFails_data() {
        QTest::addColumn<bool>("timeOut");
        QTest::newRow("error") << false;
        QTest::newRow("time-out") << true;
    }
    void createFails() {
        QFETCH(bool, timeOut);
        Picker picker;
        const auto previousCloser = CreateGroupPeerSelectBox::setSettingsCloser(&recordSettings);
        const auto previousUploader = CreateGroupPeerSelectBox::setPhotoUploader(&recordPhoto);
        auto *box = _world.show(new CreateGroupPeerSelectBox(
            QStringLiteral("u100_8"), QStringLiteral("Team"), QImage(), int(st::boxWideWidth)));
        // Submitting with nothing ticked is allowed here and creates a group of the own user
        // alone. The invitation box, in contrast, sends nothing in that case.
        box->onSubmit();
        const SentStanza sent = picker.sentOf("create").last();
        QCOMPARE(jsonMembers(sent.req), QStringList(QStringLiteral("u100")));
        if (timeOut) {
            // No answer is given; the session's time is moved on until the request runs out. Both
            // rows must end in the same information box.
            picker.session.tick(70);
        } else {
            QVERIFY(picker.session.answerError(sent));
        }
        auto *inform = qobject_cast<InformBox *>(_world.layer->current);
        QVERIFY(inform);
        QCOMPARE(inform->message().text().original(), QStringLiteral("Create Group Fail"));
        QCOMPARE(settingsClosed, 0);
        QVERIFY(uploadedPhotos.isEmpty());
        CreateGroupPeerSelectBox::setSettingsCloser(previousCloser);
        CreateGroupPeerSelectBox::setPhotoUploader(previousUploader);
    }

    void invite() {
        Picker picker;
        auto *box = _world.show(
            new InviteToGroupPeerSelectBox(QStringLiteral("g_big"), int(st::boxWideWidth)));
        QCOMPARE(box->titleCounter(), QStringLiteral("New: 0 / Total: 12"));
        box->onSubmit(); // nothing ticked: stays open, nothing sent
        QVERIFY(picker.sentOf("invitemember").isEmpty());
        QCOMPARE(_world.layer->hideCalls, 0);
        clickRow(box->contactTree(), who("u106")); // a member: held
        QCOMPARE(box->contactTree()->selectCount(), 0);
        QVERIFY(!box->closeTimer().isActive());

        // Current members ticked elsewhere are left out of the invitation.
        auto *joined = _world.show(
            new InviteToGroupPeerSelectBox(QStringLiteral("g_joined"), int(st::boxWideWidth)));
        // Setting the selection directly gets round the click, which is inert on a held row, so a
        // current member such as u104 can be among the ticks when the box is submitted.
        joined->contactTree()->setSelectedPeers({QStringLiteral("u104"), QStringLiteral("u106")});
        joined->onSubmit();
        const QList<SentStanza> sent = picker.sentOf("invitemember");
        // One request in all also shows that the first box's empty submit sent nothing.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(jsonMembers(sent.first().req), QStringList(QStringLiteral("u106")));
        QCOMPARE(_world.layer->hideCalls, 1);
    }

    void inviteUnknownGroup() {
        Picker picker;
        // This box is not given to the layer, so the test deletes it itself. QPointer turns null
        // when the object is destroyed, which the last check reads.
        QPointer<InviteToGroupPeerSelectBox> box(
            new InviteToGroupPeerSelectBox(QStringLiteral("g_missing"), int(st::boxWideWidth)));
        QVERIFY(box->closeTimer().isActive());
        QCOMPARE(box->closeTimer().interval(), 10);
        delete box; // the timer dies with the box
        QVERIFY(!box);
    }
};

// Supplies main() with the application object that widgets need. The .moc file has to be included
// after the class, because a Q_OBJECT class defined in a .cpp file has its meta-object code there.
QTEST_MAIN(TestPeerSelect)
#include "tst_peerselect.moc"
