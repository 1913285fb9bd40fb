// The member picker's public users against the real session manager, whose directory pages
// the test answers by id with pages built with the wire schema: the first load sent once, the
// departments folded, paging 300 at a time, answers of other lists ignored, ticks and held
// rows, failed pages, and the picker box's page of public users with its copies of the ticks.

#include "boxes/OrganizationListBoxFoot.h"
#include "boxes/PeerSelectBox.h"
#include "boxes/PublicUserSelectListView.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include "BoxLayerWorld.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Key = OrganizationShowList::Key;

namespace {

Key dep(quint64 id) { return OrganizationShowList::departmentKey(id); }
Key person(const QString &name) { return OrganizationShowList::personKey(name); }
Key tips(quint64 id) { return OrganizationShowList::tipsKey(id); }

// Sales (650 people) with Field under it, and Support.
void addDepartments() {
    DepartmentManager *directory = DepartmentManager::shareInstance();
    directory->clear();
    auto add = [directory](quint64 id, quint64 parent, const char *name, quint64 count) {
        DepartmentInfo d;
        d.id = id;
        d.parentId = parent;
        d.name = QString::fromLatin1(name);
        d.memberCount = count;
        directory->add(d);
    };
    add(1, 0, "Sales", 650);
    add(3, 1, "Field", 5);
    add(2, 0, "Support", 20);
}

QStringList names(const char *prefix, int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << QStringLiteral("u%1%2").arg(QLatin1String(prefix)).arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

void fillUser(wire::StrangerInfo *info, const QString &name, quint64 department,
              const QString &nickname = QString()) {
    info->set_username(name.toStdString());
    info->set_nickname(
        (nickname.isEmpty() ? QStringLiteral("Nick ") + name : nickname).toStdString());
    info->set_orvoid(QString(QStringLiteral("orvo-") + name).toStdString());
    info->set_departmentid(department);
}

struct Page {
    SessionFixture session;
    PublicUserSelectListView *list = nullptr;
    QWidget parent;

    Page() {
        session.clientState = 2;
        addDepartments();
        parent.resize(400, 600);
        list = new PublicUserSelectListView(&parent);
        list->resize(400, 600);
        parent.show();
    }
    ~Page() {
        delete list;
        Xmpp::peerData()->clear();
        DepartmentManager::shareInstance()->clear();
    }

    SentStanza last() const { return session.iqs().last(); }
    int requests() const { return session.iqs().size(); }

    void answer(const SentStanza &request, const QStringList &users, quint64 department,
                const QString &nickname = QString()) {
        if (request.element == QLatin1String("publicuserdepartment")) {
            wire::PublicUserDepartmentResponse page;
            page.mutable_result()->set_return_code(0);
            // A department page carries the directory, which replaces the one known.
            for (const DepartmentInfo &d : DepartmentManager::shareInstance()->departments()) {
                wire::Department *record = page.add_department();
                record->set_departmentid(d.id);
                record->set_name(d.name.toStdString());
                record->set_count(d.memberCount);
                record->set_parentdepartmentid(d.parentId);
            }
            for (const QString &name : users)
                fillUser(page.add_publicuserlist(), name, department, nickname);
            QVERIFY(session.answerResult(request, page));
        } else {
            wire::PublicUserGetResponse page;
            page.mutable_result()->set_return_code(0);
            for (const QString &name : users)
                fillUser(page.add_publicuserlist(), name, department, nickname);
            QVERIFY(session.answerResult(request, page));
        }
    }
    void load(const QStringList &rootPeople = {QStringLiteral("u90000")}) {
        list->readyToShow();
        answer(last(), rootPeople, 0);
    }
    void click(const Key &key) {
        list->mouseEventItemIndex(list->listView(), list->rows().shown().indexOf(key),
                                  ListViewDelegate::MouseClick);
    }
    QString tipsText(quint64 department) const {
        auto *row = dynamic_cast<OrganizationInnerTips *>(list->rows().node(tips(department)));
        return row ? row->text() : QString();
    }
};

wire::PublicUserDepartmentRequest departmentRequest(const SentStanza &s) {
    return s.payload<wire::PublicUserDepartmentRequest>();
}

} // namespace

class TestPublicUserPicker : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    // The first load once, the departments folded under the root, a department's pages of
    // 300 with its paging row, and answers nobody here asked for.
    void paging() {
        Page page;
        QCOMPARE(page.list->statusText(), QStringLiteral("Finished"));
        page.list->readyToShow();
        QCOMPARE(page.requests(), 1);
        const SentStanza first = page.last();
        QCOMPARE(first.element, QStringLiteral("publicuser"));
        const auto firstAsked = first.payload<wire::PublicUserGetRequest>();
        QCOMPARE(firstAsked.index(), quint64(0));
        QCOMPARE(firstAsked.len(), quint64(300));
        QCOMPARE(page.list->statusText(), QStringLiteral("Searching..."));
        page.list->readyToShow();
        QCOMPARE(page.requests(), 1);

        // Another list's answer (another id) changes nothing, not even the request map.
        QVector<Xmpp::Peer *> foreign;
        page.list->onPublicPeerQueryReceived(QStringLiteral("someone-else"), &foreign, 0,
                                             QString());
        QCOMPARE(page.list->rows().requests().value(0), first.id);
        QCOMPARE(page.list->rows().shownCount(), 0);

        page.answer(first, {QStringLiteral("u90000")}, 0);
        QCOMPARE(page.list->rows().shown(),
                 (QVector<Key>{dep(1), dep(2), person(QStringLiteral("u90000"))}));
        QCOMPARE(page.list->statusText(), QString());
        QVERIFY(page.list->rows().requests().isEmpty());

        // Unfolding Sales shows Field and asks its first page once.
        page.click(dep(1));
        QCOMPARE(page.list->rows().shown(),
                 (QVector<Key>{dep(1), dep(3), dep(2), person(QStringLiteral("u90000"))}));
        QCOMPARE(page.requests(), 2);
        const SentStanza sales = page.last();
        QCOMPARE(departmentRequest(sales).departmentid(), quint64(1));
        QCOMPARE(departmentRequest(sales).index(), quint64(0));
        QCOMPARE(departmentRequest(sales).len(), quint64(300));
        page.click(dep(1));
        page.click(dep(1));
        QCOMPARE(page.requests(), 2);

        // A full page: the people before the sub-department, one row each, and "Load more".
        QStringList full = names("1", 0, 299);
        full.insert(5, full.at(2)); // one user twice: one row, the first record kept
        full << QStringLiteral("u1x");
        page.answer(sales, full, 1);
        QCOMPARE(page.list->rows().shownCount(), 1 + 300 + 1 + 1 + 2);
        QCOMPARE(page.list->rows().shown().at(1), person(full.at(0)));
        QCOMPARE(page.list->rows().shown().at(301), tips(1));
        QCOMPARE(page.list->rows().shown().at(302), dep(3));
        QCOMPARE(page.tipsText(1), QStringLiteral("Load more"));
        QCOMPARE(page.list->rows().department(1)->loadedUserCount(), 300);

        // "Load more": the next page from 300, "Loading" in its place, then a short page ends.
        page.click(tips(1));
        QCOMPARE(page.requests(), 3);
        QCOMPARE(departmentRequest(page.last()).index(), quint64(300));
        QCOMPARE(page.tipsText(1), QStringLiteral("Loading"));
        QCOMPARE(page.list->statusText(), QStringLiteral("Searching..."));
        page.click(tips(1)); // a "Loading" row does nothing
        QCOMPARE(page.requests(), 3);
        page.answer(page.last(), names("1", 300, 50) << full.at(0), 1);
        QCOMPARE(page.tipsText(1), QStringLiteral("Finished"));
        QCOMPARE(page.list->rows().shown().count(tips(1)), 1);
        QCOMPARE(page.list->rows().shown().at(351), tips(1));
        QCOMPARE(page.list->statusText(), QString());

        // Support's short first page: no paging row at all.
        page.click(dep(2));
        page.answer(page.last(), names("2", 0, 20), 2);
        QVERIFY(!page.list->rows().node(tips(2)));
        QCOMPARE(page.list->record(names("2", 0, 1).at(0))->department(),
                 QStringLiteral("Support"));
    }

    // A first load that could not be sent is asked again on the next showing; failed pages
    // let their department ask again and end "Searching...".
    void failures() {
        Page page;
        page.session.writable = false;
        page.list->readyToShow();
        QVERIFY(page.list->firstLoadRequest().isEmpty());
        QVERIFY(page.list->rows().requests().isEmpty());
        page.session.writable = true;
        page.list->readyToShow();
        QVERIFY(!page.list->firstLoadRequest().isEmpty());

        // The organisation-wide page refused: the next showing asks again.
        const int before = page.requests();
        QVERIFY(page.session.answerError(page.last()));
        QCOMPARE(page.list->statusText(), QStringLiteral("Finished"));
        page.list->readyToShow();
        QCOMPARE(page.requests(), before + 1);
        page.answer(page.last(), {}, 0);

        // A department's first page refused: no request left, the next unfold asks again.
        page.click(dep(1));
        QVERIFY(page.session.answerError(page.last()));
        QVERIFY(page.list->rows().requests().isEmpty());
        QCOMPARE(page.list->statusText(), QString());
        page.click(dep(1));
        page.click(dep(1));
        QCOMPARE(departmentRequest(page.last()).departmentid(), quint64(1));
        page.answer(page.last(), names("1", 0, 300), 1);

        // A "Load more" refused: the row says "Load more" again.
        page.click(tips(1));
        QCOMPARE(page.tipsText(1), QStringLiteral("Loading"));
        QVERIFY(page.session.answerError(page.last()));
        QCOMPARE(page.tipsText(1), QStringLiteral("Load more"));
        QCOMPARE(page.list->statusText(), QString());
        QCOMPARE(page.list->rows().shown().count(tips(1)), 1);
    }

    // Ticks: held rows inert but registered, tick and untick signals, folding keeps them, and
    // a ticked row drawn on the active colour with its mark.
    void ticks() {
        Page page;
        page.load();
        page.click(dep(1));
        page.answer(page.last(), names("1", 0, 3), 1);
        const QStringList people = names("1", 0, 3);
        page.list->setHoldPeers({people.at(0)});
        page.list->setSelectedPeers({QStringLiteral("not-public")});
        QSignalSpy ticked(page.list, &PublicUserSelectListView::selectedPeer);
        QSignalSpy unticked(page.list, &PublicUserSelectListView::unSelectedPeer);

        QVERIFY(!Xmpp::peerData()->peer(people.at(0)));
        page.click(person(people.at(0)));
        QCOMPARE(ticked.count() + unticked.count(), 0);
        QCOMPARE(page.list->holdPeers(), QStringList(people.at(0)));
        QVERIFY(Xmpp::peerData()->peer(people.at(0)));
        QCOMPARE(Xmpp::peerData()->peer(people.at(0))->orvoId(),
                 QStringLiteral("orvo-") + people.at(0));

        page.click(person(people.at(1)));
        QCOMPARE(ticked.count(), 1);
        QCOMPARE(ticked.at(0).at(0).toString(), people.at(1));
        QCOMPARE(page.list->selectedPeers(),
                 (QStringList{QStringLiteral("not-public"), people.at(1)}));
        QCOMPARE(page.list->selectAndHoldCount(), 3);

        // Painting: the ticked row on the active colour, the held one too but without a mark.
        ListView *view = page.list->listView();
        view->init();
        const int h = int(st::publicPeerBoxPeerHeight);
        auto paint = [&](const Key &key) {
            QImage image(page.list->width(), h, QImage::Format_RGB32);
            image.fill(Qt::white);
            Painter p(&image);
            page.list->paintItem(p, view, page.list->rows().shown().indexOf(key), PaintNone);
            return image;
        };
        const QColor active = st::dlgActiveBG->color;
        QCOMPARE(paint(person(people.at(1))).pixelColor(3, h / 2), active);
        QCOMPARE(paint(person(people.at(0))).pixelColor(3, h / 2), active);
        QCOMPARE(paint(person(people.at(2))).pixelColor(3, h / 2), QColor(Qt::white));

        // Folding keeps the ticks; the second click unticks.
        page.click(dep(1));
        QVERIFY(!page.list->rows().shown().contains(person(people.at(1))));
        QCOMPARE(page.list->selectCount(), 2);
        page.click(dep(1));
        page.click(person(people.at(1)));
        QCOMPARE(unticked.count(), 1);
        QCOMPARE(unticked.at(0).at(0).toString(), people.at(1));
        QCOMPARE(page.list->selectedPeers(), QStringList(QStringLiteral("not-public")));

        Qt::CursorShape cursor = Qt::ArrowCursor;
        page.list->decorateCursorByItemIndex(view, 0, ListViewDelegate::MouseHover, cursor);
        QCOMPARE(cursor, Qt::PointingHandCursor);
    }

    // The picker box's page of public users: the ticks copied in and back, its title, the
    // submit from it, and the back button's way out.
    void pickerPage() {
        Page page;
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = true;
        auto *box = _world.show(new CreateGroupPeerSelectBox(
            QStringLiteral("u100_1"), QStringLiteral("Team"), QImage(), int(st::boxWideWidth)));
        const int before = page.requests();
        box->onSelectPublic();
        QVERIFY(box->contactTree()->isHidden());
        QVERIFY(!box->publicUsers()->isHidden());
        QVERIFY(!box->contactsMode());
        QCOMPARE(box->titleText(), QStringLiteral("Discover Interesting Person"));
        QCOMPARE(box->footer()->cancelButton->fullText(), QStringLiteral("BACK"));
        QCOMPARE(box->publicUsers()->holdPeers(), QStringList(Xmpp::selfName()));
        QCOMPARE(page.requests(), before + 1);
        QCOMPARE(page.last().element, QStringLiteral("publicuser"));
        page.answer(page.last(), {QStringLiteral("u90000"), QStringLiteral("u90001")}, 0);
        box->publicUsers()->mouseEventItemIndex(
            box->publicUsers()->listView(),
            box->publicUsers()->rows().shown().indexOf(person(QStringLiteral("u90001"))),
            ListViewDelegate::MouseClick);
        QCOMPARE(box->titleCounter(), QStringLiteral("1"));

        // Typing over the public page and emptying the filter comes back to it.
        box->filter()->setText(QStringLiteral("x"));
        QVERIFY(box->publicUsers()->isHidden());
        QCOMPARE(box->filterList()->selectedPeers(), QStringList(QStringLiteral("u90001")));
        box->onBack();
        QVERIFY(!box->publicUsers()->isHidden());
        QCOMPARE(box->publicUsers()->selectedPeers(), QStringList(QStringLiteral("u90001")));

        // Back: the tick shows in the tree; the page is emptied but keeps its rows.
        box->onBack();
        QVERIFY(box->contactsMode());
        QVERIFY(box->publicUsers()->isHidden());
        QVERIFY(box->contactTree()->selectedPeers().contains(QStringLiteral("u90001")));
        QVERIFY(box->publicUsers()->selectedPeers().isEmpty());
        QCOMPARE(box->titleText(), QStringLiteral("Add Members"));

        // Again: no second first load; submit from the page creates with its ticks.
        box->onSelectPublic();
        QCOMPARE(page.requests(), before + 1);
        QVERIFY(box->publicUsers()->rows().shown().contains(person(QStringLiteral("u90000"))));
        box->publicUsers()->mouseEventItemIndex(
            box->publicUsers()->listView(),
            box->publicUsers()->rows().shown().indexOf(person(QStringLiteral("u90000"))),
            ListViewDelegate::MouseClick);
        box->onSubmit();
        QCOMPARE(page.last().element, QStringLiteral("create"));
        QVERIFY(page.last().req.contains(QStringLiteral("u90000")));
        QVERIFY(page.last().req.contains(QStringLiteral("u90001")));
    }
};

QTEST_MAIN(TestPublicUserPicker)
#include "tst_publicuserpicker.moc"
