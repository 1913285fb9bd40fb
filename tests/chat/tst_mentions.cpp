// The @mention and #hashtag completion list over stored peers and topics: which rows a query
// gives and in which order, the keys it takes from the message field, its height and scroll,
// the fades and what a chosen row carries.

#include "chat/MentionsDropdown.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "storage/localdb.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kGroup = QStringLiteral("u1_7");

// Members in their stored order: user name and nickname. "Eve" and "eve" share a sort key.
const QList<QPair<QString, QString>> kMembers = {
    {"u2", "bob"},   {"u3", "Alice"}, {"u4", "alan"}, {"u5", "Carl"},   {"u6", "dave"},
    {"u7", "Bobby"}, {"u8", "eve"},   {"u9", "Al"},   {"u10", "frank"}, {"u11", "Eve"},
};

// Topics in the order they were used, the last one most recent.
const QStringList kTopics = {"news", "travel", "Trips", "food", "tr"};

// A message field: records the keys that reach it.
class Field : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

QStringList names(const QList<Xmpp::User *> &users) {
    QStringList out;
    for (Xmpp::User *u : users) out << u->name();
    return out;
}

} // namespace

class MentionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    QWidget *_window = nullptr;
    Field *_field = nullptr;
    MentionsDropdown *_list = nullptr;

    Xmpp::Peer *group() { return Xmpp::peerData()->group(kGroup); }
    int h() const { return int(st::mentionHeight); }

    // The list shown for a query, its fade in done.
    void showFor(const QString &query, Xmpp::Peer *peer = nullptr) {
        _list->showFiltered(peer ? peer : group(), query);
        _env->step(200);
    }
    bool press(int key) {
        const int before = _field->keys.size();
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(_field, &e);
        return _field->keys.size() == before; // consumed by the list
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), QByteArray(32, 'k')));
        Xmpp::setSelf(QStringLiteral("u1"));
        QStringList members;
        for (const auto &m : kMembers) {
            Xmpp::User u(m.first);
            u.setNickname(m.second);
            members << m.first;
        }
        {
            Xmpp::User self(QStringLiteral("u1"));
            self.setNickname(QStringLiteral("Aaron"));
            Xmpp::User stranger(QStringLiteral("u30"));
            stranger.setNickname(QStringLiteral("Abe"));
            Xmpp::Group g(kGroup);
            g.setNickname(QStringLiteral("Seven"));
            g.setOwner(QStringLiteral("u1"));
            // The own account and a name with no stored user are members too.
            g.setMembers(members << QStringLiteral("u1") << QStringLiteral("u404"));
            g.setMemberNicks({{QStringLiteral("u6"), QStringLiteral("Davy")}});
        }
        TopicServer *topics = TopicServer::shareInstance();
        topics->setOwner(QStringLiteral("u1"));
        for (const QString &t : kTopics) QVERIFY(!topics->addTopic(t, true).isEmpty());
    }
    void cleanupTestCase() {
        TopicServer::shareInstance()->clear();
        Xmpp::peerData()->clear();
        Local::DB::closeDB();
        Xmpp::setSelf(QString());
        _dir.reset();
        _env.reset();
    }
    void init() {
        _window = new QWidget;
        _window->resize(400, 600);
        _field = new Field;
        _field->setParent(_window);
        _list = new MentionsDropdown(_window);
        _list->hide();
        _list->setBoundings(QRect(0, 0, 400, 500));
        _field->installEventFilter(_list);
        _window->show();
    }
    void cleanup() { delete _window; }

    void memberRows_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("atList");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("@ lists every stored member but oneself, by sort key")
            << "@" << QStringList()
            << QStringList{"u9", "u4", "u3", "u2", "u7", "u5", "u6", "u11", "u8", "u10"};
        QTest::newRow("names already mentioned are left out")
            << "@" << QStringList{"bob", "Davy", "Bob"}
            << QStringList{"u9", "u4", "u3", "u7", "u5", "u11", "u8", "u10"};
        QTest::newRow("typed in upper case, matched at the start; a whole name drops")
            << "@AL" << QStringList() << QStringList{"u4", "u3"};
        QTest::newRow("typed in lower case matches an upper-case name")
            << "@ali" << QStringList() << QStringList{"u3"};
        QTest::newRow("the shown name in the group is matched")
            << "@dav" << QStringList() << QStringList{"u6"};
        QTest::newRow("the whole of a name the other begins with")
            << "@bob" << QStringList() << QStringList{"u7"};
        QTest::newRow("no match inside a name") << "@ice" << QStringList() << QStringList();
    }
    void memberRows() {
        QFETCH(QString, query);
        QFETCH(QStringList, atList);
        QFETCH(QStringList, rows);
        _list->setAtList(atList);
        _list->showFiltered(group(), query);
        QCOMPARE(names(_list->memberRows()), rows);
        QVERIFY(_list->hashtagRows().isEmpty());
        QCOMPARE(_list->filter(), query.toLower());
        QCOMPARE(_list->isVisible(), !rows.isEmpty());
    }

    void hashtagRows_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("# lists every topic, most recent first")
            << "#" << QStringList{"tr", "food", "Trips", "travel", "news"};
        QTest::newRow("a whole subject stays") << "#TR" << QStringList{"tr", "Trips", "travel"};
        QTest::newRow("nothing matches") << "#x" << QStringList();
    }
    void hashtagRows() {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        _list->showFiltered(group(), query);
        QCOMPARE(_list->hashtagRows(), rows);
        QVERIFY(_list->memberRows().isEmpty());
    }

    void noRowsOutsideAGroup() {
        _list->showFiltered(Xmpp::peerData()->user(QStringLiteral("u2")), QStringLiteral("@"));
        QVERIFY(_list->memberRows().isEmpty());
        QVERIFY(!_list->chat());
        QVERIFY(_list->isHidden());
        _list->showFiltered(group(), QStringLiteral("/start"));
        QVERIFY(_list->isHidden());
    }

    // Typing on until no row is left fades the list out; the next query is always new.
    void noRowsFadeOut() {
        showFor(QStringLiteral("@"));
        QVERIFY(_list->isVisible());
        QCOMPARE(_list->inner()->selected(), 0);
        _list->showFiltered(group(), QStringLiteral("@alic"));
        QCOMPARE(names(_list->memberRows()), QStringList{"u3"});
        _list->showFiltered(group(), QStringLiteral("@alice"));
        QVERIFY(_list->memberRows().isEmpty());
        QVERIFY(_list->hidingNow());
        _env->step(200);
        QVERIFY(_list->isHidden());
        QCOMPARE(_list->filter(), QStringLiteral("-"));
        QCOMPARE(_list->inner()->selected(), -1);
    }

    void keysThroughTheField() {
        // Hidden: every key reaches the field.
        QVERIFY(!press(Qt::Key_Down));
        QVERIFY(!press(Qt::Key_Return));

        showFor(QStringLiteral("@"));
        MentionsInner *inner = _list->inner();
        QSignalSpy chosen(_list, &MentionsDropdown::chosen);
        QCOMPARE(inner->selected(), 0);
        QVERIFY(press(Qt::Key_Up)); // from the first row: nothing selected, consumed
        QCOMPARE(inner->selected(), -1);
        QVERIFY(!press(Qt::Key_Enter)); // nothing to choose: the field gets it
        QCOMPARE(chosen.count(), 0);
        QVERIFY(press(Qt::Key_Up)); // nothing selected: the last row
        QCOMPARE(inner->selected(), 9);
        QVERIFY(press(Qt::Key_Down)); // past the last: nothing, consumed
        QCOMPARE(inner->selected(), -1);
        QVERIFY(press(Qt::Key_Down)); // nothing selected: the first row
        QCOMPARE(inner->selected(), 0);
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("@alan"));
        // Other keys go on to the field; the list never takes the focus.
        QVERIFY(!press(Qt::Key_Tab));
        QVERIFY(!press(Qt::Key_Escape));
        QVERIFY(!press(Qt::Key_A));
        QCOMPARE(_list->focusPolicy(), Qt::NoFocus);
        QCOMPARE(_list->scroll()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(_list->scroll()->viewport()->focusPolicy(), Qt::NoFocus);
    }

    void chosenCarriesTheShownName_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("data");
        QTest::newRow("member") << "@" << 0 << "@Al"
                                << "u9";
        QTest::newRow("member with a nickname in the group") << "@d" << 0 << "@Davy"
                                                             << "u6";
        QTest::newRow("hashtag") << "#t" << 2 << "#travel"
                                 << "travel";
    }
    void chosenCarriesTheShownName() {
        QFETCH(QString, query);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, data);
        showFor(query);
        QSignalSpy chosen(_list, &MentionsDropdown::chosen);
        // A click on the row chooses it.
        sendMouse(_list->inner(), QEvent::MouseButtonPress, QPoint(20, row * h() + h() / 2));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), text);
        QCOMPARE(chosen.first().at(1).toString(), data);
        QCOMPARE(_list->getSelected(), text);
    }

    void heightAndScroll() {
        const int bottom = 500;
        showFor(QStringLiteral("@"));
        // Ten rows: four and a half show, the bottom edge on the area's bottom.
        QCOMPARE(_list->height(), int(h() * 4.5));
        QCOMPARE(_list->geometry().bottom() + 1, bottom);
        QCOMPARE(_list->inner()->height(), 10 * h());

        // Moved by the keys, the selected row comes into view.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(_list->inner()->selected(), 9);
        const int scrolled = _list->scroll()->scrollTop();
        QCOMPARE(scrolled, 10 * h() - _list->height());
        QCOMPARE(_list->innerTop(), scrolled);
        QCOMPARE(_list->innerBottom(), 10 * h());

        // The same query keeps the scroll and the selection; a new one resets both.
        _list->showFiltered(group(), QStringLiteral("@"));
        QCOMPARE(_list->scroll()->scrollTop(), scrolled);
        QCOMPARE(_list->inner()->selected(), 9);
        _list->showFiltered(group(), QStringLiteral("@a"));
        QCOMPARE(_list->scroll()->scrollTop(), 0);
        QCOMPARE(_list->inner()->selected(), 0);
        QCOMPARE(_list->height(), 3 * h());
        QCOMPARE(_list->geometry().bottom() + 1, bottom);

        // A lower area limits the height.
        _list->setBoundings(QRect(0, 100, 300, h()));
        QCOMPARE(_list->geometry(), QRect(0, 100, 300, h()));
        saveShot(myGrab(_list), QStringLiteral("mentions_bounded"));
    }

    void overlapsAndFades() {
        _list->showFiltered(group(), QStringLiteral("@"));
        const QRect inside(_list->mapToGlobal(QPoint(10, 10)), QSize(20, 20));
        QVERIFY(_list->animating());
        QVERIFY(!_list->overlaps(inside));
        QVERIFY(!_list->scroll()->isVisible()); // the picture fades, not the rows
        _env->step(200);
        QVERIFY(_list->overlaps(inside));
        QVERIFY(_list->scroll()->isVisible());
        QVERIFY(!_list->overlaps(inside.translated(0, -30)));
        saveShot(myGrab(_list), QStringLiteral("mentions_members"));

        _list->hideStart();
        _env->step(50);
        QVERIFY(!_list->overlaps(inside));
        const double halfway = _list->opacity();
        QVERIFY(halfway > 0 && halfway < 1);
        // Shown again while fading out: on from the current opacity.
        _list->showStart();
        QVERIFY(!_list->hidingNow());
        _env->step(10);
        QVERIFY(_list->opacity() >= halfway);
        _env->step(200);
        QCOMPARE(_list->opacity(), 1.);
        QCOMPARE(_list->inner()->selected(), 0);

        showFor(QStringLiteral("#"));
        saveShot(myGrab(_list), QStringLiteral("mentions_hashtags"));
        _list->hideStart();
        _env->step(200);
        QVERIFY(_list->isHidden());
        QCOMPARE(_list->filter(), QStringLiteral("-"));
    }
};

QTEST_MAIN(MentionsTest)
#include "tst_mentions.moc"
