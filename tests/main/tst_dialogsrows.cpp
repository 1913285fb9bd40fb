// The chat-list row model: position order (unsigned keys, the own chat and pinned chats on
// top, equal keys never passing each other), deletion with its announcement, hit testing,
// the letter index and renames, and a seeded random run of adds, removals, moves and renames
// checked after every step against plain reference vectors.

#include "main/dialogs/dialogsindexed.h"
#include "support/ChatListWorld.h"
#include "support/fakes/FakeDialogsHost.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <map>
#include <random>

using namespace TestSupport;

namespace {

// The peer names of the list's rows in chain order.
QStringList names(const DialogsList &list) {
    QStringList out;
    for (DialogRow *row = list.first; row != list.end; row = row->next) {
        out << row->history->peerName();
    }
    return out;
}

// The chain, indexes, count, end marker and name hash agree; the chain holds `expected`
// (in order unless `anyOrder`).
QString chainFault(const DialogsList &list) {
    int k = 0;
    DialogRow *prev = nullptr;
    QSet<QString> seen;
    for (DialogRow *row = list.first; row != list.end; row = row->next, ++k) {
        if (!row) return QStringLiteral("chain broken at %1").arg(k);
        if (row->prev != prev) return QStringLiteral("prev of %1").arg(k);
        if (row->index != k) return QStringLiteral("index %1 at %2").arg(row->index).arg(k);
        const QString name = row->history->peerName();
        if (list.rowByName.value(name) != row) return QStringLiteral("rowByName of ") + name;
        seen.insert(name);
        prev = row;
    }
    if (list.end->prev != prev && k > 0) return QStringLiteral("end marker's prev");
    if (list.end->next) return QStringLiteral("end marker's next");
    if (list.count != k || list.end->index != k) {
        return QStringLiteral("count %1, end %2, rows %3")
            .arg(list.count)
            .arg(list.end->index)
            .arg(k);
    }
    if (list.rowByName.size() != k) return QStringLiteral("rowByName holds extra names");
    return QString();
}

} // namespace

class DialogsRowsTest : public QObject {
    Q_OBJECT

private slots:
    void positionOrder() {
        ChatListWorld world;
        for (const char *name : {"u1", "u2", "u3", "u4", "u5"}) world.addUser(name, name);
        DialogsList list(SortByPosition);
        History *h1 = world.place("u1", 5);
        list.addToEnd(h1);
        list.addToEnd(world.place("u2", 9));
        list.addToEnd(world.place("u3", 7));
        QCOMPARE(names(list), QStringList({"u2", "u3", "u1"}));
        QCOMPARE(chainFault(list), QString());

        list.addToEnd(h1); // already there: the same row, nothing added
        QCOMPARE(list.count, 3);

        world.place("u1", 10);
        list.adjustByPos(list.rowByName.value("u1"));
        QCOMPARE(names(list), QStringList({"u1", "u2", "u3"}));
        QCOMPARE(chainFault(list), QString());

        // Two chats placed in the same second 65,536 placements apart share a key (the
        // placing sequence is 16 bits): the later one lands after the earlier, and neither
        // moves when re-sorted; u3 of the same second but another key stands by its name.
        History *h4 = world.place("u4", 7);
        for (int i = 0; i < 0xFFFF; ++i) dialogPosFromDate(QDateTime::fromSecsSinceEpoch(1), 0);
        History *h5 = world.place("u5", 7);
        QCOMPARE(h5->getPosInDialogs(), h4->getPosInDialogs());
        list.addToEnd(h5);
        list.addToEnd(h4);
        QCOMPARE(names(list), QStringList({"u1", "u2", "u3", "u5", "u4"}));
        list.adjustByPos(list.rowByName.value("u4"));
        list.adjustByPos(list.rowByName.value("u5"));
        QCOMPARE(names(list), QStringList({"u1", "u2", "u3", "u5", "u4"}));
        QCOMPARE(chainFault(list), QString());
    }

    // Chats of one second stand the same way whichever order they are placed in (a sign-in
    // places them as the server's answers come, a later start from the stored list): the
    // later message to the millisecond first, then the names in order.
    void sameSecondOrder_data() {
        QTest::addColumn<QStringList>("placing");
        QTest::newRow("names in order") << QStringList{"u1", "u2", "u3", "u4"};
        QTest::newRow("names reversed") << QStringList{"u4", "u3", "u2", "u1"};
        QTest::newRow("mixed, placed again") << QStringList{"u3", "u1", "u4", "u2", "u3", "u1"};
    }
    void sameSecondOrder() {
        QFETCH(QStringList, placing);
        ChatListWorld world;
        for (const char *name : {"u1", "u2", "u3", "u4"}) world.addUser(name, name);
        const QDateTime second = QDateTime::fromSecsSinceEpoch(1700000000);
        DialogsList list(SortByPosition);
        for (const QString &name : placing) {
            History *h = world.history(name);
            // u4's message came 250 ms into the second: it is the latest.
            h->setPosInDialogsDate(name == "u4" ? second.addMSecs(250) : second, true);
            if (!list.rowByName.contains(name)) list.addToEnd(h);
            list.adjustByPos(list.rowByName.value(name));
        }
        QCOMPARE(names(list), QStringList({"u4", "u1", "u2", "u3"}));
        QCOMPARE(chainFault(list), QString());
    }

    // The own chat (top order 0xFFFF, the key's sign bit set) above everything, a pinned
    // chat (10) above every unpinned one even with the greatest date.
    void ownAndPinnedOnTop() {
        ChatListWorld world;
        world.addUser(kChatListSelf, "me");
        for (const char *name : {"u1", "u2", "u3"}) world.addUser(name, name);
        world.pin("u2");
        DialogsList list(SortByPosition);
        list.addToEnd(world.place("u1", 0xFFFFFFFFLL));
        list.addToEnd(world.place(kChatListSelf, 0));
        list.addToEnd(world.place("u2", 1));
        list.addToEnd(world.place("u3", 100));
        QCOMPARE(names(list), QStringList({kChatListSelf, "u2", "u1", "u3"}));
        QCOMPARE(chainFault(list), QString());
    }

    void deletion() {
        ChatListWorld world;
        for (const char *name : {"u1", "u2", "u3"}) world.addUser(name, name);
        DialogsList list(SortByPosition);
        for (int i = 1; i <= 3; ++i)
            list.addToEnd(world.place(QStringLiteral("u%1").arg(i), 10 - i));

        // Without the main content nobody is told, and nothing breaks.
        {
            DialogsList alone(SortByPosition);
            alone.addToEnd(world.history("u1"));
            QVERIFY(alone.del("u1"));
            QCOMPARE(alone.count, 0);
            QCOMPARE(alone.first, alone.end);
        }

        CallLog log;
        FakeDialogsHost host(&log);
        ScopedDialogsHost useHost(&host);
        QVERIFY(!list.del("u9"));
        QVERIFY(log.calls().isEmpty());

        DialogRow *last = list.rowByName.value("u3");
        // The announcement reads the row (a freed row would be caught by the sanitizer).
        QVERIFY(list.del("u2", last));
        QCOMPARE(log.calls(), QStringList({"dialogRowReplaced u2 u3"}));
        QCOMPARE(names(list), QStringList({"u1", "u3"}));
        QCOMPARE(last->index, 1);
        QCOMPARE(list.end->index, 2);
        QCOMPARE(chainFault(list), QString());

        // Deleting the row the cache stands on leaves no hit test answering the end marker.
        QCOMPARE(list.rowAtY(15, 10), last);
        QVERIFY(list.del("u3"));
        QCOMPARE(list.rowAtY(15, 10), nullptr);
        QCOMPARE(list.rowAtY(5, 10), list.first);
    }

    void rowAtY_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index"); // -1: none
        QTest::newRow("empty") << 0 << 0 << -1;
        QTest::newRow("above") << 3 << -5 << 0;
        QTest::newRow("first") << 3 << 0 << 0;
        QTest::newRow("last row's bottom pixel") << 3 << 29 << 2;
        QTest::newRow("below") << 3 << 30 << -1;
        QTest::newRow("middle") << 3 << 10 << 1;
    }
    void rowAtY() {
        QFETCH(int, rows);
        QFETCH(int, y);
        QFETCH(int, index);
        ChatListWorld world;
        DialogsList list(SortByPosition);
        for (int i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("u%1").arg(i + 1);
            world.addUser(name, name);
            list.addToEnd(world.place(name, 100 - i));
        }
        // From wherever the cache stands.
        for (const int from : {0, 25, -100}) {
            list.adjustCurrent(from, 10);
            DialogRow *row = list.rowAtY(y, 10);
            QCOMPARE(row ? row->index : -1, index);
        }
    }

    // "anna" stands once in the lists of a and n; renamed to "ben" it leaves a, stays in n
    // (re-sorted in name order), joins b and e; in position order the history's row map
    // follows.
    void letterIndexRename_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("by name") << int(SortByName);
        QTest::newRow("by position") << int(SortByPosition);
    }
    void letterIndexRename() {
        QFETCH(int, mode);
        const auto sortMode = DialogsSortMode(mode);
        ChatListWorld world;
        Xmpp::User *anna = world.addUser("u1", "anna");
        world.addUser("u2", "carl");
        world.addUser("u3", "nina");
        QCOMPARE(anna->displayNameChars(), QStringLiteral("anna"));
        DialogsIndexed index(sortMode);
        for (const char *name : {"u1", "u2", "u3"}) {
            History *h = world.place(name, 50);
            if (sortMode == SortByName) {
                QVERIFY(index.addByName(h));
            } else {
                h->setDialogs(index.addToEnd(h));
            }
        }
        QCOMPARE(index.letterList('a')->count, 3);
        QCOMPARE(index.letterList('n')->count, 2);
        QVERIFY(index.letterList('n')->rowByName.contains("u1"));
        if (sortMode == SortByName) {
            QCOMPARE(names(index.list), QStringList({"u1", "u2", "u3"}));
            QCOMPARE(names(*index.letterList('n')), QStringList({"u1", "u3"}));
        } else {
            QCOMPARE(world.history("u1")->getDialogs().keys(), QList<QChar>({0, 'a', 'n'}));
        }

        CallLog log;
        FakeDialogsHost host(&log);
        ScopedDialogsHost useHost(&host);
        const QString oldChars = anna->displayNameChars();
        anna->setNickname("ben");
        index.peerNameChanged(anna, QString(), oldChars);

        QVERIFY(!index.letterList('a')->rowByName.contains("u1"));
        for (const char ch : {'n', 'b', 'e'}) {
            QVERIFY2(index.letterList(ch)->rowByName.contains("u1"), &ch);
        }
        // Views holding the row of a move to the main row.
        QCOMPARE(log.calls(), QStringList({"dialogRowReplaced u1 u1"}));
        for (auto i = index.letterLists.cbegin(); i != index.letterLists.cend(); ++i) {
            QCOMPARE(chainFault(*i.value()), QString());
        }
        if (sortMode == SortByName) {
            QCOMPARE(names(index.list), QStringList({"u1", "u2", "u3"})); // ben < carl < nina
            QCOMPARE(names(*index.letterList('n')), QStringList({"u1", "u3"}));
        } else {
            const QMap<QChar, DialogRow *> rows = world.history("u1")->getDialogs();
            QCOMPARE(rows.keys(), QList<QChar>({0, 'b', 'e', 'n'}));
            QCOMPARE(rows.value('b'), index.letterList('b')->rowByName.value("u1"));
        }
    }

    void indexEdges() {
        ChatListWorld world;
        world.addUser("u1", "ab");
        History *h = world.place("u1", 5);
        DialogsIndexed byPosition(SortByPosition);
        QCOMPARE(byPosition.addByName(h), nullptr);
        QCOMPARE(byPosition.list.count, 0);
        QCOMPARE(byPosition.addByName(nullptr), nullptr);

        // In name order a letter list is made when asked for, then kept; clear() drops it.
        DialogsIndexed byName(SortByName);
        DialogRow *row = byName.addByName(h);
        QCOMPARE(byName.addByName(h), row);
        QVERIFY(byName.letterLists.isEmpty());
        QCOMPARE(names(*byName.letterList('b')), QStringList({"u1"}));
        QCOMPARE(byName.letterList('z')->count, 0);
        QCOMPARE(byName.letterLists.keys(), QList<QChar>({'b', 'z'}));
        byName.clear();
        QVERIFY(byName.letterLists.isEmpty());
        QCOMPARE(byName.list.count, 0);
        QVERIFY(byName.addByName(h));
        QVERIFY(byName.letterLists.isEmpty());
        QCOMPARE(byName.letterList('a')->count, 1);
    }

    // Rows sorted in by name land after every row of an equal key, so equal names keep the
    // order they arrived in; a removal and a rename between the additions change nothing of
    // that (the list is read again after them).
    void nameOrderKeepsArrival() {
        ChatListWorld world;
        const QStringList nicks = {"mo", "Anna", "kai", "anna", "Zed", "kai", "Bo", "ANNA",
                                   "bo", "eve",  "kai", "al",   "mo",  "zed", "x"};
        QStringList arrived;
        DialogsIndexed byName(SortByName);
        // Some letter lists are kept from the start, the others made at the end.
        for (const QChar ch : QStringLiteral("akz")) byName.letterList(ch);
        for (int i = 0; i < nicks.size(); ++i) {
            const QString name = QStringLiteral("u%1").arg(i + 1);
            world.addUser(name, nicks[i]);
            QVERIFY(byName.addByName(world.place(name, 10)));
            arrived << name;
            if (i == 6) { // "kai" (u3) goes, "mo" (u1) becomes "ann"
                byName.del(world.history("u3")->getPeer());
                arrived.removeAll("u3");
                Xmpp::User *mo = world.history("u1")->getPeer()->asUser();
                QVERIFY(mo);
                const QString oldChars = mo->displayNameChars();
                mo->setNickname("ann");
                byName.peerNameChanged(mo, QString(), oldChars);
            }
        }
        QCOMPARE(chainFault(byName.list), QString());
        const auto keyOf = [&](const QString &name) {
            return world.history(name)->getPeer()->displayNameChars();
        };
        QStringList expected = arrived;
        std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            return QString::compare(keyOf(a), keyOf(b), Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names(byName.list), expected);
        for (const QChar ch : QStringLiteral("abdeikmnoxz")) {
            const DialogsList *letters = byName.letterList(ch);
            QCOMPARE(chainFault(*letters), QString());
            QStringList holding;
            for (const QString &name : expected)
                if (keyOf(name).toLower().contains(ch)) holding << name;
            QCOMPARE(names(*letters), holding);
        }
    }

    // Many conversations added by name at once land exactly where adding each in turn puts
    // them, in the main list and in every letter list: names equal but for case, rows
    // listed before, a conversation given twice and one already listed. One index keeps every
    // letter list from the start, the other makes some before the batch and the rest after.
    void manyByNameAsOneByOne() {
        ChatListWorld world;
        const QStringList nicks = {"mo",  "Anna", "kai", "anna", "Zed", "kai", "Bo", "ANNA",
                                   "bo",  "eve",  "kai", "al",   "mo",  "zed", "x",  "Kai",
                                   "eve", "annA", "b",   "ab",   "ba",  "aab", "mo"};
        QVector<History *> all;
        for (int i = 0; i < nicks.size(); ++i) {
            const QString name = QStringLiteral("u%1").arg(i + 1);
            world.addUser(name, nicks[i]);
            all << world.place(name, 10);
        }
        const QString letters = QStringLiteral("abeikmnoxz");
        QRandomGenerator random(2211);
        for (int round = 0; round < 40; ++round) {
            DialogsIndexed one(SortByName);
            DialogsIndexed many(SortByName);
            for (const QChar ch : letters) {
                one.letterList(ch);
                if (random.bounded(3) == 0) many.letterList(ch);
            }
            // Some are listed before, one at a time in both.
            QVector<History *> batch;
            for (History *h : all) {
                if (random.bounded(4) == 0) {
                    one.addByName(h);
                    many.addByName(h);
                } else {
                    batch << h;
                }
            }
            std::shuffle(batch.begin(), batch.end(), std::mt19937(round));
            if (!batch.isEmpty()) batch << batch.first();                   // given twice
            if (!all.isEmpty()) batch.insert(batch.size() / 2, all.last()); // maybe listed
            for (History *h : batch) one.addByName(h);
            many.addManyByName(batch);
            QCOMPARE(chainFault(many.list), QString());
            QCOMPARE(names(many.list), names(one.list));
            for (const QChar ch : letters) {
                const DialogsList *bulk = many.letterList(ch);
                QCOMPARE(chainFault(*bulk), QString());
                QCOMPARE(names(*bulk), names(*one.letterList(ch)));
            }
            // The list goes on taking single rows where they belong.
            world.addUser(QStringLiteral("late%1").arg(round), QStringLiteral("k"));
            History *late = world.place(QStringLiteral("late%1").arg(round), 10);
            one.addByName(late);
            many.addByName(late);
            QCOMPARE(names(many.list), names(one.list));
        }
    }

    // Adds, removals, moves and renames at random, applied to a position index and a name
    // index of the same chats and to reference vectors; every step checks both main lists
    // and every letter list against them. The name index's letter lists are made at random
    // steps, each from then on kept with the others.
    void randomAgainstReference() {
        ChatListWorld world;
        const QStringList nicks = {"anna",   "Ben", "carla", "dora", "Eve",  "fritz", "gil",
                                   "hannah", "ivo", "Jo",    "kai",  "lena", "mo",    "nadia"};
        QVector<Xmpp::User *> users;
        for (int i = 0; i < nicks.size(); ++i) {
            users << world.addUser(QStringLiteral("u%1").arg(i + 1), nicks[i]);
        }
        DialogsIndexed byPosition(SortByPosition);
        DialogsIndexed byName(SortByName);
        QSet<QString> present;
        QRandomGenerator random(103);

        const auto check = [&](int step) {
            const QString at = QStringLiteral(" (step %1)").arg(step);
            QCOMPARE(chainFault(byPosition.list) + at, at);
            QCOMPARE(chainFault(byName.list) + at, at);
            // Position order: greatest key first to the second; in one second the names
            // in order (the dates here are whole seconds).
            QStringList expected(present.cbegin(), present.cend());
            std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
                const quint64 pa = world.history(a)->getPosInDialogs() >> 16;
                const quint64 pb = world.history(b)->getPosInDialogs() >> 16;
                return pa != pb ? pa > pb : a < b;
            });
            QCOMPARE(names(byPosition.list), expected);
            // Name order: the search characters ascend, case ignored.
            const QStringList byNames = names(byName.list);
            QCOMPARE(QSet<QString>(byNames.cbegin(), byNames.cend()), present);
            for (int i = 1; i < byNames.size(); ++i) {
                const QString a = world.history(byNames[i - 1])->getPeer()->displayNameChars();
                const QString b = world.history(byNames[i])->getPeer()->displayNameChars();
                QVERIFY2(QString::compare(a, b, Qt::CaseInsensitive) <= 0, qPrintable(a + at));
            }
            // Letter lists: exactly the chats whose characters hold the letter, and in
            // position order the history's own map names its rows.
            for (const DialogsIndexed *index : {&byPosition, &byName}) {
                for (auto i = index->letterLists.cbegin(); i != index->letterLists.cend(); ++i) {
                    QCOMPARE(chainFault(*i.value()) + at, at);
                    QSet<QString> holding;
                    for (const QString &name : present) {
                        const QString chars =
                            world.history(name)->getPeer()->displayNameChars().toLower();
                        if (chars.contains(i.key())) holding.insert(name);
                    }
                    const QStringList listed = names(*i.value());
                    QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()), holding);
                    // A name index's letter list, made late or kept, ascends as its main list.
                    for (int k = 1; index == &byName && k < listed.size(); ++k) {
                        const QString a =
                            world.history(listed[k - 1])->getPeer()->displayNameChars();
                        const QString b = world.history(listed[k])->getPeer()->displayNameChars();
                        QVERIFY2(QString::compare(a, b, Qt::CaseInsensitive) <= 0,
                                 qPrintable(a + at));
                    }
                }
            }
            for (const QString &name : present) {
                const QMap<QChar, DialogRow *> rows = world.history(name)->getDialogs();
                QCOMPARE(rows.value(QChar(0)), byPosition.list.rowByName.value(name));
                for (auto i = rows.cbegin(); i != rows.cend(); ++i) {
                    if (i.key() == QChar(0)) continue;
                    QCOMPARE(i.value(),
                             byPosition.letterLists.value(i.key())->rowByName.value(name));
                }
            }
        };

        const QString letters = QStringLiteral("abcdefghijklmnoprtuvz");
        qint64 clock = 1000;
        for (int step = 0; step < 600; ++step) {
            if (random.bounded(20) == 0)
                byName.letterList(letters.at(random.bounded(letters.size())));
            Xmpp::User *user = users[random.bounded(users.size())];
            History *h = world.history(user->name());
            const int op = random.bounded(4);
            if (!present.contains(user->name())) {
                h->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(clock - random.bounded(50)),
                                       true);
                h->setDialogs(byPosition.addToEnd(h));
                byName.addByName(h);
                present.insert(user->name());
            } else if (op == 0) {
                // Appending a listed chat again changes nothing.
                QCOMPARE(byPosition.addToEnd(h), h->getDialogs());
                QCOMPARE(byName.addByName(h), byName.list.rowByName.value(user->name()));
            } else if (op == 1) {
                byPosition.del(user);
                byName.del(user);
                h->setDialogs({});
                present.remove(user->name());
            } else if (op == 2) {
                clock += random.bounded(3); // often the same second
                h->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(clock), true);
                byPosition.adjustByPos(h->getDialogs());
            } else {
                const QString oldChars = user->displayNameChars();
                user->setNickname(nicks[random.bounded(nicks.size())] +
                                  nicks[random.bounded(nicks.size())].left(2));
                byPosition.peerNameChanged(user, QString(), oldChars);
                byName.peerNameChanged(user, QString(), oldChars);
            }
            check(step);
            if (QTest::currentTestFailed()) return;
        }
    }
};

QTEST_MAIN(DialogsRowsTest)
#include "tst_dialogsrows.moc"
