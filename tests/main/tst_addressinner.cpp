// The organisation address book against the real session manager, whose directory requests
// the test answers by id with pages built with the wire schema: the department tree under the
// root, paging 300 at a time with its tips row, fold and spread, the debounced search, refresh,
// the status line, failures, the clicks and the row painting.

#include "main/dialogs/addressinner.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Key = AddressInner::Key;

namespace {

Key dep(quint64 id) { return Key(id, QString()); }
Key person(const QString &name) { return Key(0, name); }
Key person(const char *name) { return person(QString::fromLatin1(name)); }

// The organisation: Sales (650 people) with Field under it, Support, and a department whose
// parent nobody knows.
const QVector<DepartmentInfo> &departments() {
    static const QVector<DepartmentInfo> all = [] {
        QVector<DepartmentInfo> out;
        auto add = [&out](quint64 id, quint64 parent, const char *name, quint64 count) {
            DepartmentInfo d;
            d.id = id;
            d.parentId = parent;
            d.name = QString::fromLatin1(name);
            d.memberCount = count;
            out << d;
        };
        add(1, 0, "Sales", 650);
        add(3, 1, "Field", 5);
        add(2, 0, "Support", 20);
        add(9, 77, "Lost", 4);
        return out;
    }();
    return all;
}

void fillUser(wire::StrangerInfo *info, const QString &name, quint64 department) {
    info->set_username(name.toStdString());
    info->set_nickname(QString(QStringLiteral("Nick ") + name).toStdString());
    info->set_orvoid(QString(QStringLiteral("orvo-") + name).toStdString());
    info->set_departmentid(department);
}

// Names prefix0 .. prefix<count-1>, from `first` on.
QStringList names(const char *prefix, int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i) {
        out << QStringLiteral("u") + QString::fromLatin1(prefix) +
                   QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    return out;
}

struct Book {
    SessionFixture session;
    QWidget parent;
    AddressInner *book = nullptr;

    Book() {
        session.clientState = 2;
        DepartmentManager::shareInstance()->clear();
        for (const DepartmentInfo &d : departments()) DepartmentManager::shareInstance()->add(d);
        parent.resize(350, 600);
        book = new AddressInner(&parent);
        book->resize(350, 600);
        parent.show();
    }
    ~Book() {
        delete book;
        Xmpp::peerData()->clear();
        DepartmentManager::shareInstance()->clear();
    }

    SentStanza last() const { return session.iqs().last(); }
    int requests() const { return session.iqs().size(); }

    // Answers a page request (whole organisation or a department) with these users.
    void answer(const SentStanza &request, const QStringList &users, quint64 department) {
        if (request.element == QLatin1String("publicuserdepartment")) {
            wire::PublicUserDepartmentResponse page;
            page.mutable_result()->set_return_code(0);
            for (const DepartmentInfo &d : departments()) {
                wire::Department *record = page.add_department();
                record->set_departmentid(d.id);
                record->set_name(d.name.toStdString());
                record->set_count(d.memberCount);
                record->set_parentdepartmentid(d.parentId);
            }
            for (const QString &name : users) fillUser(page.add_publicuserlist(), name, department);
            QVERIFY(session.answerResult(request, page));
        } else {
            wire::PublicUserGetResponse page;
            page.mutable_result()->set_return_code(0);
            for (const QString &name : users) fillUser(page.add_publicuserlist(), name, department);
            QVERIFY(session.answerResult(request, page));
        }
    }

    // The whole organisation loaded with these people of the root.
    void load(const QStringList &rootPeople = {QStringLiteral("u90000")}) {
        book->readyToShow();
        answer(last(), rootPeople, 0);
    }

    QString tipsText(quint64 department) const {
        auto *tips =
            dynamic_cast<OrganizationInnerTips *>(book->node(AddressInner::tipsKey(department)));
        return tips ? tips->text() : QString();
    }
};

wire::PublicUserDepartmentRequest departmentRequest(const SentStanza &s) {
    return s.payload<wire::PublicUserDepartmentRequest>();
}
wire::PublicUserGetRequest userRequest(const SentStanza &s) {
    return s.payload<wire::PublicUserGetRequest>();
}

} // namespace

class AddressInnerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // The root page builds the tree: top-level departments folded, then the root's people;
    // a department under an unknown parent and its people are not shown.
    void treeFromDepartments() {
        Book b;
        QCOMPARE(b.book->statusText(), QStringLiteral("Finished")); // nothing to show yet
        b.book->readyToShow();
        QCOMPARE(b.requests(), 1);
        QCOMPARE(b.last().element, QStringLiteral("publicuser"));
        QCOMPARE(userRequest(b.last()).index(), quint64(0));
        QCOMPARE(userRequest(b.last()).len(), quint64(300));
        QCOMPARE(QString::fromStdString(userRequest(b.last()).filter()), QString());
        QCOMPARE(b.book->statusText(), QStringLiteral("Searching..."));
        b.book->readyToShow(); // already loading: nothing more
        QCOMPARE(b.requests(), 1);

        wire::PublicUserGetResponse page;
        page.mutable_result()->set_return_code(0);
        fillUser(page.add_publicuserlist(), QStringLiteral("u90000"), 0);
        fillUser(page.add_publicuserlist(), QStringLiteral("u80001"), 9);
        fillUser(page.add_publicuserlist(), QStringLiteral("u90001"), 0);
        QVERIFY(b.session.answerResult(b.last(), page));

        QCOMPARE(b.book->shownRows(),
                 (QVector<Key>{dep(1), dep(2), person("u90000"), person("u90001")}));
        QVERIFY(!b.book->node(dep(9)));
        QVERIFY(!b.book->node(person("u80001")));
        QCOMPARE(b.book->node(dep(1))->deep(), 0);
        QCOMPARE(b.book->node(dep(3))->deep(), 1);
        QCOMPARE(b.book->node(person("u90000"))->deep(), 0);
        QCOMPARE(b.book->statusText(), QString());
        QVERIFY(b.book->refreshLink()->isVisibleTo(&b.parent));
        QCOMPARE(b.book->listViewCount(b.book->listView()), 4);
    }

    // With no department known yet, the first load asks for the department list (department
    // 0, one person) and the first page once it is answered; its departments make the tree.
    // A refused list still brings the people, without departments.
    void departmentsAskedFirst_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("refused") << false;
    }
    void departmentsAskedFirst() {
        QFETCH(bool, answered);
        Book b;
        DepartmentManager::shareInstance()->clear();
        b.book->readyToShow();
        QCOMPARE(b.requests(), 1);
        const SentStanza list = b.last();
        QCOMPARE(list.element, QStringLiteral("publicuserdepartment"));
        QCOMPARE(departmentRequest(list).departmentid(), quint64(0));
        QCOMPARE(departmentRequest(list).len(), quint64(1));
        QCOMPARE(b.book->statusText(), QStringLiteral("Searching..."));
        b.book->readyToShow(); // waiting for the list: nothing more
        QCOMPARE(b.requests(), 1);
        if (answered) {
            b.answer(list, {}, 0);
        } else {
            QVERIFY(b.session.answerError(list));
        }
        QCOMPARE(b.requests(), 2);
        QCOMPARE(b.last().element, QStringLiteral("publicuser"));
        b.answer(b.last(), {QStringLiteral("u90000")}, 0);
        const QVector<Key> rows = b.book->shownRows();
        QCOMPARE(rows.contains(dep(1)), answered);
        QCOMPARE(rows.contains(dep(2)), answered);
        QVERIFY(rows.contains(person("u90000")));
        // Known now (or refused once): a refresh goes straight to the first page.
        b.book->onRefresh();
        QCOMPARE(b.requests(), 3);
        QCOMPARE(b.last().element,
                 answered ? QStringLiteral("publicuser") : QStringLiteral("publicuserdepartment"));
    }

    // 650 people in Sales, 300 a page: "Load more", "Loading", "Load more", "Finished".
    void pagingADepartment() {
        Book b;
        b.load();
        b.book->toggleDepartment(1);
        QCOMPARE(b.requests(), 2);
        const SentStanza first = b.last();
        QCOMPARE(first.element, QStringLiteral("publicuserdepartment"));
        QCOMPARE(departmentRequest(first).departmentid(), quint64(1));
        QCOMPARE(departmentRequest(first).index(), quint64(0));
        QCOMPARE(departmentRequest(first).len(), quint64(300));
        // Folded and spread again while the page is awaited: no second request.
        b.book->toggleDepartment(1);
        b.book->toggleDepartment(1);
        QCOMPARE(b.requests(), 2);
        QCOMPARE(b.book->shownRows(), (QVector<Key>{dep(1), dep(3), dep(2), person("u90000")}));

        b.answer(first, names("1", 0, 300), 1);
        QCOMPARE(b.tipsText(1), QStringLiteral("Load more"));
        QVector<Key> rows = b.book->shownRows();
        QCOMPARE(rows.size(), 1 + 300 + 1 + 3);
        QCOMPARE(rows[1], person("u10000"));
        QCOMPARE(rows[300], person("u10299"));
        QCOMPARE(rows[301], AddressInner::tipsKey(1)); // after the people, before Field
        QCOMPARE(rows[302], dep(3));
        QCOMPARE(b.book->node(AddressInner::tipsKey(1))->deep(), 0);
        QCOMPARE(b.book->tree().children(dep(1)).last(), AddressInner::tipsKey(1));

        const int afterPages[] = {300, 600};
        const int sizes[] = {300, 50};
        for (int i = 0; i < 2; ++i) {
            b.book->loadMore(1);
            QCOMPARE(b.tipsText(1), QStringLiteral("Loading"));
            QCOMPARE(departmentRequest(b.last()).index(), quint64(afterPages[i]));
            b.book->loadMore(1); // "Loading" is no button
            QCOMPARE(b.requests(), 3 + i);
            b.answer(b.last(), names("1", afterPages[i], sizes[i]), 1);
            QCOMPARE(b.tipsText(1),
                     i == 0 ? QStringLiteral("Load more") : QStringLiteral("Finished"));
        }
        rows = b.book->shownRows();
        QCOMPARE(rows.size(), 1 + 650 + 1 + 3);
        QCOMPARE(rows[651], AddressInner::tipsKey(1));
        QCOMPARE(b.book->department(1)->loadedUserCount(), 650);
        QCOMPARE(b.book->statusText(), QString());

        // Folded and spread after the pages came: nothing is asked again.
        b.book->toggleDepartment(1);
        QCOMPARE(b.book->shownRows().size(), 3);
        b.book->toggleDepartment(1);
        QCOMPARE(b.book->shownRows().size(), 655);
        QCOMPARE(b.requests(), 4);
    }

    // Results whose id is not the awaited one change nothing: a stale page, a foreign page.
    void staleResultsIgnored() {
        Book b;
        b.load();
        b.book->toggleDepartment(2);
        const SentStanza request = b.last();
        const QVector<Key> before = b.book->shownRows();
        Xmpp::User stranger(QStringLiteral("u80002"));
        stranger.setAutoSave(false);
        stranger.setDepartmentID(2);
        b.book->onQueryDepartmentPublicUserResult(true, 2, {&stranger}, 1, QString(),
                                                  QStringLiteral("other-view"));
        QCOMPARE(b.book->shownRows(), before);
        QVERIFY(b.book->isPending(2));
        b.answer(request, {QStringLiteral("u20001")}, 2);
        QCOMPARE(b.book->shownRows(),
                 (QVector<Key>{dep(1), dep(2), person("u20001"), person("u90000")}));
        // The same id once more (another view's copy of the signal): nothing changes.
        Xmpp::User again(QStringLiteral("u20002"));
        again.setAutoSave(false);
        again.setDepartmentID(2);
        emit b.session.manager->queryDepartmentPublicUserResult(true, 2, {&again}, 1, QString(),
                                                                request.id);
        QVERIFY(!b.book->node(person("u20002")));
    }

    // Pages whose people belong elsewhere: the whole organisation's next page starts after
    // every user its pages brought, and a page that answers "Load more" always ends "Loading".
    void pagesOfPeoplePlacedElsewhere() {
        Book b;
        QStringList mixed = names("1", 0, 290);
        mixed << names("9", 0, 10);
        b.book->readyToShow();
        wire::PublicUserGetResponse page;
        page.mutable_result()->set_return_code(0);
        for (int i = 0; i < mixed.size(); ++i)
            fillUser(page.add_publicuserlist(), mixed[i], i < 290 ? 1 : 0);
        QVERIFY(b.session.answerResult(b.last(), page));
        QCOMPARE(b.tipsText(0), QStringLiteral("Load more"));
        QCOMPARE(b.book->shownRows().last(), AddressInner::tipsKey(0));
        QCOMPARE(b.book->department(1)->loadedUserCount(), 290);
        b.book->loadMore(0);
        QCOMPARE(b.last().element, QStringLiteral("publicuser"));
        QCOMPARE(userRequest(b.last()).index(), quint64(300));
        QCOMPARE(b.tipsText(0), QStringLiteral("Loading"));
        b.answer(b.last(), names("9", 10, 5), 0);
        QCOMPARE(b.tipsText(0), QStringLiteral("Finished"));
        QCOMPARE(b.book->shownRows().last(), AddressInner::tipsKey(0));

        // Support's first page brings 300 people of Sales: "Load more" under Support, whose
        // next page of 10 leaves it below 300 loaded members and still ends "Loading".
        b.book->toggleDepartment(2);
        b.answer(b.last(), names("1", 300, 300), 1);
        QCOMPARE(b.tipsText(2), QStringLiteral("Load more"));
        b.book->loadMore(2);
        QCOMPARE(b.tipsText(2), QStringLiteral("Loading"));
        b.answer(b.last(), names("2", 0, 10), 2);
        QCOMPARE(b.book->department(2)->loadedUserCount(), 10);
        QCOMPARE(b.tipsText(2), QStringLiteral("Finished"));
    }

    // Folding folds the whole subtree; spreading again shows the sub-department folded.
    void foldingFoldsTheSubtree() {
        Book b;
        b.load();
        b.book->toggleDepartment(1);
        b.answer(b.last(), names("1", 0, 2), 1);
        b.book->toggleDepartment(3);
        b.answer(b.last(), names("3", 0, 2), 3);
        QCOMPARE(b.book->shownRows(),
                 (QVector<Key>{dep(1), person("u10000"), person("u10001"), dep(3), person("u30000"),
                               person("u30001"), dep(2), person("u90000")}));
        QCOMPARE(b.book->node(person("u30000"))->deep(), 2);
        b.book->toggleDepartment(1);
        QCOMPARE(b.book->shownRows(), (QVector<Key>{dep(1), dep(2), person("u90000")}));
        QVERIFY(!b.book->department(3)->isSpread());
        b.book->toggleDepartment(1);
        QCOMPARE(b.book->shownRows(), (QVector<Key>{dep(1), person("u10000"), person("u10001"),
                                                    dep(3), dep(2), person("u90000")}));
    }

    // Typing waits 900 ms after the last change and asks once; a new text forgets the old
    // search; an empty text shows the tree at once.
    void search() {
        Book b;
        b.load();
        const int before = b.requests();
        for (const char *text : {"a", "an", "ann"}) b.book->updateFilter(QString::fromLatin1(text));
        QCOMPARE(b.requests(), before);
        const QTimer *timer = &b.book->autoSearchTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 900);
        QCOMPARE(b.book->statusText(), QStringLiteral("Loading"));
        QCOMPARE(b.book->headerHeight(), 0);
        b.book->onAutoSearchPeer();
        QCOMPARE(b.requests(), before + 1);
        const SentStanza first = b.last();
        QCOMPARE(QString::fromStdString(userRequest(first).filter()), QStringLiteral("ann"));
        QCOMPARE(userRequest(first).len(), quint64(1000));
        QCOMPARE(userRequest(first).index(), quint64(0));

        b.book->updateFilter(QStringLiteral("anne"));
        b.book->onAutoSearchPeer();
        const SentStanza second = b.last();
        b.answer(first, {QStringLiteral("u80003")}, 0);
        QVERIFY(b.book->searchResults().isEmpty());
        b.answer(second, {QStringLiteral("u40"), QStringLiteral("u90000")}, 0);
        QCOMPARE(b.book->searchResults(), (QStringList{"u40", "u90000"}));
        QCOMPARE(b.book->listViewCount(b.book->listView()), 2);
        QCOMPARE(b.book->statusText(), QString());
        // The search's pages never reach the tree.
        QCOMPARE(b.book->shownRows(), (QVector<Key>{dep(1), dep(2), person("u90000")}));

        b.book->updateFilter(QString());
        QCOMPARE(b.book->listViewCount(b.book->listView()), 3);
        QCOMPARE(b.book->headerHeight(), 32);
        QVERIFY(!timer->isActive());
    }

    // A failed search ends "Loading" with "No result"; a failed page ends "Loading" with
    // "Load more" again, and a failed first page lets the next spread ask again.
    void failures() {
        Book b;
        b.load();
        b.book->updateFilter(QStringLiteral("zz"));
        b.book->onAutoSearchPeer();
        QCOMPARE(b.book->statusText(), QStringLiteral("Loading"));
        QVERIFY(b.session.answerError(b.last()));
        QCOMPARE(b.book->statusText(), QStringLiteral("No result"));
        b.book->updateFilter(QString());

        b.book->toggleDepartment(2);
        QCOMPARE(b.book->statusText(), QStringLiteral("Searching..."));
        QVERIFY(b.session.answerError(b.last()));
        QVERIFY(!b.book->isPending(2));
        QCOMPARE(b.book->statusText(), QString());
        b.book->toggleDepartment(2);
        const int before = b.requests();
        b.book->toggleDepartment(2);
        QCOMPARE(b.requests(), before + 1);
        b.answer(b.last(), names("2", 0, 300), 2);
        b.book->loadMore(2);
        QCOMPARE(b.tipsText(2), QStringLiteral("Loading"));
        QVERIFY(b.session.answerError(b.last()));
        QCOMPARE(b.tipsText(2), QStringLiteral("Load more"));

        // Not connected: nothing is sent, so nothing is awaited and "Load more" stays.
        b.session.writable = false;
        const int unsent = b.requests();
        b.book->loadMore(2);
        QVERIFY(!b.book->isPending(2));
        QCOMPARE(b.tipsText(2), QStringLiteral("Load more"));
        b.session.writable = true;
        b.book->loadMore(2);
        QCOMPARE(b.requests(), unsent + 2);
        QVERIFY(b.book->isPending(2));

        // The whole organisation's first page failed: the next slide-in asks again.
        b.book->onRefresh();
        QVERIFY(b.session.answerError(b.last()));
        QCOMPARE(b.book->statusText(), QStringLiteral("Finished"));
        const int again = b.requests();
        b.book->readyToShow();
        QCOMPARE(b.requests(), again + 1);
    }

    // Refresh forgets the loaded members and every awaited request, and asks again.
    void refresh() {
        Book b;
        b.load();
        b.book->toggleDepartment(2);
        const SentStanza awaited = b.last();
        b.book->updateFilter(QStringLiteral("an"));
        b.book->onRefresh();
        QCOMPARE(b.book->shownRows(), QVector<Key>());
        QVERIFY(b.book->searchResults().isEmpty());
        QCOMPARE(b.last().element, QStringLiteral("publicuser"));
        QCOMPARE(userRequest(b.last()).index(), quint64(0));
        QCOMPARE(b.book->statusText(), QStringLiteral("Searching..."));
        const SentStanza root = b.last();
        b.answer(awaited, {QStringLiteral("u20001")}, 2); // from before the refresh
        QVERIFY(!b.book->node(person("u20001")));
        b.answer(root, {QStringLiteral("u90005")}, 0);
        QCOMPARE(b.book->shownRows(), (QVector<Key>{dep(1), dep(2), person("u90005")}));
        QVERIFY(!b.book->node(person("u90000")));
    }

    // Clicks: a 300 ms guard after construction and after each double click; a person the
    // registry does not know is registered before `choose`.
    void clicks() {
        Book b;
        b.load({QStringLiteral("u90000"), QStringLiteral("u90001")});
        QSignalSpy chosen(b.book, &AddressInner::choose);
        QSignalSpy doubled(b.book, &AddressInner::doubleSelect);
        ListView *list = b.book->listView();
        const int a0 = b.book->shownRows().indexOf(person("u90000"));
        b.book->mouseEventItemIndex(list, a0, ListViewDelegate::MouseClick);
        QCOMPARE(chosen.size(), 0); // within 300 ms of the start
        _env->clock.advance(300);
        QVERIFY(!Xmpp::peerData()->peer(QStringLiteral("u90000")));
        b.book->mouseEventItemIndex(list, a0, ListViewDelegate::MouseClick);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("u90000"));
        QCOMPARE(b.book->chosenPeerName(), QStringLiteral("u90000"));
        Xmpp::Peer *registered = Xmpp::peerData()->peer(QStringLiteral("u90000"));
        QVERIFY(registered);
        QCOMPARE(registered->orvoId(), QStringLiteral("orvo-u90000"));
        b.book->mouseEventItemIndex(list, a0, ListViewDelegate::MouseDoubleClick);
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled[0][0].toString(), QStringLiteral("u90000"));
        _env->clock.advance(299);
        b.book->mouseEventItemIndex(list, a0 + 1, ListViewDelegate::MouseClick);
        QCOMPARE(chosen.size(), 1);
        _env->clock.advance(1);
        b.book->mouseEventItemIndex(list, a0 + 1, ListViewDelegate::MouseClick);
        QCOMPARE(chosen.size(), 2);
        // A department row folds and spreads; other event kinds and rows beyond do nothing.
        b.book->mouseEventItemIndex(list, 0, ListViewDelegate::MouseClick);
        QVERIFY(b.book->department(1)->isSpread());
        b.book->mouseEventItemIndex(list, 0, ListViewDelegate::MouseHover);
        b.book->mouseEventItemIndex(list, 99, ListViewDelegate::MouseClick);
        QVERIFY(b.book->department(1)->isSpread());
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(doubled.size(), 1);
        b.book->onRefresh();
        QCOMPARE(b.book->chosenPeerName(), QString());
    }

    // Rows painted hovered: the hover colour on people and departments, the "Load more" colour
    // on a "Load more" row only, none on "Loading"; content indented 16 + 16 x depth.
    void paintRows() {
        Book b;
        b.load();
        b.book->toggleDepartment(1);
        b.answer(b.last(), names("1", 0, 300), 1);
        b.book->toggleDepartment(3);
        ListView *list = b.book->listView();
        list->init();
        const QVector<Key> rows = b.book->shownRows();
        const int h = int(st::publicPeerBoxPeerHeight);
        QCOMPARE(h, 40);
        auto paint = [&](int index, int type) {
            QImage image(350, h, QImage::Format_RGB32);
            image.fill(Qt::white);
            Painter p(&image);
            b.book->paintItem(p, list, index, type);
            return image;
        };
        const int tips = rows.indexOf(AddressInner::tipsKey(1));
        const QColor over = st::contactsBgOver->color, hover = st::dlgHoverBG->color;
        QVERIFY(over != hover && over != QColor(Qt::white));
        QCOMPARE(paint(tips, PaintHover).pixelColor(3, h / 2), over);
        QCOMPARE(paint(tips, PaintNone).pixelColor(3, h / 2), QColor(Qt::white));
        QCOMPARE(paint(rows.indexOf(person("u10000")), PaintHover).pixelColor(3, h / 2), hover);
        QCOMPARE(paint(0, PaintHover).pixelColor(3, h / 2), hover);
        Qt::CursorShape cursor = Qt::ArrowCursor;
        b.book->decorateCursorByItemIndex(list, tips, ListViewDelegate::MouseHover, cursor);
        QCOMPARE(cursor, Qt::PointingHandCursor);
        b.book->loadMore(1);
        QCOMPARE(paint(tips, PaintHover).pixelColor(3, h / 2), QColor(Qt::white));
        cursor = Qt::ArrowCursor;
        b.book->decorateCursorByItemIndex(list, tips, ListViewDelegate::MouseHover, cursor);
        QCOMPARE(cursor, Qt::ArrowCursor);

        // Field is at depth 1: its mark and separator start at 32; a department at depth 2 at 48.
        auto firstInk = [&](const QImage &image) {
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixelColor(x, y) != QColor(Qt::white)) return x;
            }
            return -1;
        };
        const int field = rows.indexOf(dep(3));
        QVERIFY(qAbs(firstInk(paint(field, PaintNone)) - 32) <= 1);
        OrganizationInnerOrgnization deep2(3, 30, QStringLiteral("Deep"), 1);
        deep2.setDeep(2);
        QImage image(350, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            Painter p(&image);
            deep2.paint(p, 16 + 16 * 2, QPoint(), list->rowByIndex(field), false, Qt::white, false);
        }
        QVERIFY(qAbs(firstInk(image) - 48) <= 1);
    }

    // The keyed tree: children in order with the tips child last, a tips child replaced,
    // indexes, unknown parents and keys, clear.
    void keyedTree() {
        Tree<Key> tree(Key(0, QString()));
        QCOMPARE(tree.rootKey(), Key(0, QString()));
        tree.addNode(dep(0), dep(1));
        tree.addTips(dep(0), AddressInner::tipsKey(0));
        tree.addNode(dep(0), person("a"));
        tree.addNode(dep(5), person("b")); // unknown parent
        tree.addNode(dep(1), person("a")); // already placed
        QCOMPARE(tree.children(dep(0)),
                 (QVector<Key>{dep(1), person("a"), AddressInner::tipsKey(0)}));
        QCOMPARE(tree.childIndexInNode(AddressInner::tipsKey(0)), 2);
        QCOMPARE(tree.childIndexInNode(person("a")), 1);
        QCOMPARE(tree.childIndexInNode(person("b")), -1);
        QCOMPARE(tree.childIndexInNode(dep(0)), -1);
        QCOMPARE(tree.children(person("b")), QVector<Key>());
        tree.addTips(dep(0), Key(0, QStringLiteral("other tips")));
        QCOMPARE(tree.children(dep(0)).size(), 3);
        QCOMPARE(tree.children(dep(0)).last(), Key(0, QStringLiteral("other tips")));
        QCOMPARE(tree.childIndexInNode(AddressInner::tipsKey(0)), -1);
        tree.clear();
        QCOMPARE(tree.children(dep(0)), QVector<Key>());
        tree.addNode(dep(0), dep(2));
        QCOMPARE(tree.children(dep(0)), QVector<Key>{dep(2)});
    }
};

QTEST_MAIN(AddressInnerTest)
#include "tst_addressinner.moc"
