// The chat list widget: section geometry and heights per state, hovering, keyboard and page
// steps across sections, choosing (chat, profile, own chat, result-chosen rule), the walk
// to the previous and next entry, and the rows it keeps from the stored chat list and the
// session (new and moved chats, peers added, server deletions, forgetting everything).
// Sections are filled directly here; the filter and search intake fill them in the program.

#include "main/dialogs/dialogsinner.h"
#include "session/registry/Dialog.h"
#include "support/ChatListWorld.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

// The main content's signals the list follows.
class MainSignals : public QObject {
    Q_OBJECT

signals:
    // Declared here so a test can emit them by hand: the fixture hands this object to
    // FakeDialogsHost as its signal source, and renameSignal fires peerNameChanged on it without
    // any real main content.
    void dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow);
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldDN, const QString &oldDNChars);
    void peerPhotoChanged(Xmpp::Peer *peer);
};

namespace {

// Makes the inherited section lists, their highlighted indexes and the state reachable from the
// tests and takes over the constructors unchanged. Nothing is overridden, so the behaviour tested
// is that of DialogsInner itself.
class ProbeList : public DialogsInner {
public:
    using DialogsInner::_bots;
    using DialogsInner::_botSelected;
    using DialogsInner::_channels;
    using DialogsInner::_channelSelected;
    using DialogsInner::_dialogs;
    using DialogsInner::_filtered;
    using DialogsInner::_filteredSelected;
    using DialogsInner::_foundMessages;
    using DialogsInner::_foundSelected;
    using DialogsInner::_openSecurityButton;
    using DialogsInner::_people;
    using DialogsInner::_peopleSelected;
    using DialogsInner::_searchPeer;
    using DialogsInner::_selectedRow;
    using DialogsInner::_startChatButton;
    using DialogsInner::_state;
    using DialogsInner::DialogsInner;
};

// A found message of a chat: a service item of that history (not in its blocks).
class FoundItem : public HistoryItem {
public:
    // Every found item gets the same time, 1000 seconds after the epoch, and empty texts, so tests
    // tell two of them apart by uuid() and by their position, never by date.
    explicit FoundItem(History *history)
        : HistoryItem(history, nullptr, QString(), QDateTime::fromSecsSinceEpoch(1000), QString()) {
    }
    void initDimensions() override {}
    // The item has no height and paints nothing. Section geometry must therefore come from the
    // fixed row height H and not from what the item measures.
    int resize(int) override { return 0; }
    int type() const override { return HistoryItemMessage; }
    void draw(Painter &, uint32) const override {}
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return QString(); }
};

// Plain integers keep the sums in the data tables short. They must equal the style's values, which
// initTestCase compares before any test runs.
const int H = 62; // st::dlgHeight
const int B = 40; // st::searchedBarHeight

// The order of the members matters: host takes the addresses of the log and the signal source,
// useHost that of host, so each must be declared after what it points to. The items come before
// the list, so they outlive it while its found rows still refer to them.
struct Fixture {
    SessionFixture session;
    ChatListWorld world;
    MainSignals signalSource;
    FakeDialogsHost host{&world.log, &signalSource};
    ScopedDialogsHost useHost{&host};
    std::vector<std::unique_ptr<FoundItem>> items;
    QWidget parent;
    std::unique_ptr<ProbeList> list;

    Fixture() {
        session.clientState = 2;
        parent.resize(350, 10 * H);
        list = std::make_unique<ProbeList>(&parent, &host);
        list->resize(350, list->height());
        // The world keeps a bare pointer to the list, needed before any chat is placed, and the
        // destructor has to take it back.
        world.host.list = list.get();
    }
    ~Fixture() {
        // The pointer is cleared before the list goes, so the world is never left holding a
        // deleted widget. The list is then freed ahead of parent, which would otherwise delete it
        // as a child while the unique_ptr still owned it.
        world.host.list = nullptr;
        list.reset();
    }

    // Chats u1..u<count> in that order from the top.
    void chats(int count) {
        // A higher key stands higher, so the falling keys give the order: u1 gets 999, u2 998, u3
        // 997. Keep count below 11 when sections() is used too, since its first filter result is
        // named u11.
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("u%1").arg(i);
            world.addUser(name, QStringLiteral("user %1").arg(i));
            world.place(name, 1000 - i);
        }
    }

    // Sections of these sizes: filter results f1.., people p1.., channels c1.., bots b1..,
    // found messages of the chat of f1 (or of the own chat without filter results).
    void sections(int f, int p, int c, int bt, int s, bool searchPeer,
                  DialogsInner::State state = DialogsInner::FilterState) {
        // The field is written directly because setState() can apply the filter again, which would
        // undo the chosen state and the sections filled by hand.
        list->_state = state;
        for (int i = 1; i <= f; ++i) {
            // The number is appended to a prefix for each section: the filter results are u11,
            // u12, the people u21, u22. Tests name these peers literally, so changing a prefix
            // changes what they expect.
            list->_filtered << world.addUser(QStringLiteral("u1%1").arg(i),
                                             QStringLiteral("f%1").arg(i));
        }
        for (int i = 1; i <= p; ++i) {
            list->_people << world.addUser(QStringLiteral("u2%1").arg(i),
                                           QStringLiteral("p%1").arg(i));
        }
        for (int i = 1; i <= c; ++i) {
            list->_channels << world.addChannel(QStringLiteral("chan%1").arg(i),
                                                QStringLiteral("c%1").arg(i));
        }
        for (int i = 1; i <= bt; ++i) {
            list->_bots << world.addBot(QStringLiteral("bot_%1").arg(i),
                                        QStringLiteral("b%1").arg(i));
        }
        // With filter results the found messages belong to u11, so the same peer is shown twice,
        // once as a filter result and once per message. The walk and scroll tests rely on this to
        // check that the message uid picks the right row.
        const QString foundIn = f ? QStringLiteral("u11") : QString::fromLatin1(kChatListSelf);
        if (!f && s) world.addUser(foundIn, QStringLiteral("me"));
        for (int i = 0; i < s; ++i) {
            items.push_back(std::make_unique<FoundItem>(world.history(foundIn)));
            // The row refers to an item that the fixture's items vector owns. The unique_ptr keeps
            // the item's address stable when the vector grows.
            list->_foundMessages << new FakeDialogRow(items.back().get());
        }
        if (searchPeer) list->_searchPeer = world.addUser("u99", "searched");
        // Comes last because filling the lists directly tells the widget nothing; the height has
        // to be worked out from the finished sections.
        list->refresh(false);
    }

    // Which row is highlighted: "chat u<n>", "filtered 0", "people 1", ..., or "none".
    QString highlight() const {
        // The chats have one highlighted row pointer, while the other states have an index per
        // section, so the two are read in different ways.
        if (list->state() == DialogsInner::ChatsState) {
            return list->_selectedRow ? "chat " + list->_selectedRow->history->peerName()
                                      : QStringLiteral("none");
        }
        QStringList on;
        const auto add = [&on](const char *name, int index, int size) {
            // An index of -1 or one past the end counts as no highlight. All sections are asked,
            // so two highlights at once give a text such as "filtered 0, people 0", which fails a
            // comparison with a single row.
            if (index >= 0 && index < size) on << QStringLiteral("%1 %2").arg(name).arg(index);
        };
        add("filtered", list->_filteredSelected, list->_filtered.size());
        add("people", list->_peopleSelected, list->_people.size());
        add("channel", list->_channelSelected, list->_channels.size());
        add("bot", list->_botSelected, list->_bots.size());
        add("found", list->_foundSelected, list->_foundMessages.size());
        return on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", "));
    }

    // Only the press is sent, with no release, so a test using this shows that the choice is made
    // on the press. sendEvent delivers it at once, and the result can be checked without running
    // an event loop.
    void press(int y) {
        const QPoint local(20, y);
        QMouseEvent press(QEvent::MouseButtonPress, local, list->mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.get(), &press);
    }

    // The pointer enters (the list follows it from then on) and moves to y.
    void hover(int y) {
        // The enter event has to precede the move, since the list follows the pointer only after
        // it. Calling this twice in a test is fine: the second move simply goes to the new y.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(list.get(), &enter);
        const QPoint local(20, y);
        QMouseEvent move(QEvent::MouseMove, local, list->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.get(), &move);
    }
};

} // namespace

// Qt Test runs each private slot as a test and, where a slot of the same name with _data exists,
// runs it once per row of that table. Each test builds its own Fixture, so no rows or highlights
// carry over between them.
class DialogsInnerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    // If one of these comparisons fails, Qt Test skips the remaining tests, so a changed style
    // shows up here once and not as many wrong offsets.
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        QCOMPARE(int(st::dlgHeight), H);
        QCOMPARE(int(st::searchedBarHeight), B);
    }
    void cleanupTestCase() { _env.reset(); }

    void geometry_data() {
        QTest::addColumn<int>("f");
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("bt");
        QTest::addColumn<int>("s");
        QTest::addColumn<bool>("searchPeer");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("offsets"); // people, channel, bot, searched
        QTest::addColumn<int>("height");
        const int F = DialogsInner::FilterState, Found = DialogsInner::FoundState;
        // An offset is where a section's first row would start, its own header included, even when
        // the section is empty. That is why all four are 40 here while the height is 0.
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << 0 << false << F << QList<int>{B, B, B, B}
                                 << 0;
        QTest::newRow("nothing, found state keeps the header")
            << 0 << 0 << 0 << 0 << 0 << false << Found << QList<int>{B, B, B, B} << B;
        QTest::newRow("filter only")
            << 3 << 0 << 0 << 0 << 0 << false << F
            << QList<int>{3 * H + B, 3 * H + B, 3 * H + B, 3 * H + B} << 3 * H;
        // Traced through: two filter rows end at 124, so people start at 164 after their header;
        // channels start at 266, bots at 430 and found messages at 532. Two found rows of 62 bring
        // the height to 656.
        QTest::newRow("every section")
            << 2 << 1 << 2 << 1 << 2 << false << Found
            << QList<int>{2 * H + B, 3 * H + 2 * B, 5 * H + 3 * B, 6 * H + 4 * B} << 8 * H + 4 * B;
        // Channels and bots both start at 266, since the empty channel section leaves no header
        // behind for the bots to come after. The height is 328, less than the searched offset of
        // 368, because without found messages their header is not counted.
        QTest::newRow("empty channels add nothing")
            << 1 << 2 << 0 << 1 << 0 << false << F
            << QList<int>{H + B, 3 * H + 2 * B, 3 * H + 2 * B, 4 * H + 3 * B} << 4 * H + 2 * B;
        // The height counts the three found rows in the filter state too: 62 + 40 + 3 * 62 = 288.
        // Hovering is stricter and picks found messages only in FoundState.
        QTest::newRow("found messages shown in filter state")
            << 1 << 0 << 0 << 0 << 3 << false << F << QList<int>{H + B, H + B, H + B, H + B}
            << 4 * H + B;
        // The searched chat takes one row between the header and the found messages, so they start
        // at 40 + 62 = 102. That row and the header stay when nothing is found, unlike the empty
        // filter state, whose height is 0.
        QTest::newRow("search in a chat, nothing found keeps the bar")
            << 0 << 0 << 0 << 0 << 0 << true << F << QList<int>{B, B, B, B + H} << B + H;
        QTest::newRow("search in a chat, found")
            << 0 << 0 << 0 << 0 << 2 << true << Found << QList<int>{B, B, B, B + H} << B + 3 * H;
    }
    void geometry() {
        QFETCH(int, f);
        QFETCH(int, p);
        QFETCH(int, c);
        QFETCH(int, bt);
        QFETCH(int, s);
        QFETCH(bool, searchPeer);
        QFETCH(int, state);
        QFETCH(QList<int>, offsets);
        QFETCH(int, height);
        Fixture fx;
        fx.sections(f, p, c, bt, s, searchPeer, DialogsInner::State(state));
        // The filter results have no header of their own, so they start at the very top whatever
        // else is shown.
        QCOMPARE(fx.list->filteredOffset(), 0);
        QCOMPARE((QList<int>{fx.list->peopleOffset(), fx.list->channelOffset(),
                             fx.list->botOffset(), fx.list->searchedOffset()}),
                 offsets);
        QCOMPARE(fx.list->height(), height);
        // Both buttons belong to the empty chat list and must stay hidden in the filter and found
        // states, even when every section is empty.
        QVERIFY(fx.list->_startChatButton->isHidden());
        QVERIFY(fx.list->_openSecurityButton->isHidden());
    }

    void chatsHeight_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("contactsReceived");
        QTest::addColumn<bool>("securityMode");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("button");
        // Contacts received and security mode on would offer the start button to an empty list;
        // with four rows neither button shows and the height is 4 * 62 = 248.
        QTest::newRow("rows") << 4 << true << true << 4 * H << "none";
        // Until the contacts have arrived an empty list may just be waiting for them, so it keeps
        // the height of 40 but offers no button.
        QTest::newRow("no contacts yet") << 0 << false << true << 40 << "none";
        QTest::newRow("security mode: start a chat") << 0 << true << true << 40 << "start";
        QTest::newRow("plain mode: open security first") << 0 << true << false << 40 << "security";
    }
    void chatsHeight() {
        QFETCH(int, rows);
        QFETCH(bool, contactsReceived);
        QFETCH(bool, securityMode);
        QFETCH(int, height);
        QFETCH(QString, button);
        // These settings live outside the fixture and decide which button shows. They are set
        // before the list is made and put back to false at the end so that later tests start from
        // the same values.
        cSetContactsReceived(contactsReceived);
        cSetSecurityMode(securityMode);
        Fixture fx;
        fx.chats(rows);
        // With zero rows chats() places nothing, so the list is refreshed explicitly before its
        // height and buttons are read.
        fx.list->refresh(false);
        QCOMPARE(fx.list->height(), height);
        QCOMPARE(int(st::noContactsHeight), 40);
        QCOMPARE(!fx.list->_startChatButton->isHidden(), button == "start");
        QCOMPARE(!fx.list->_openSecurityButton->isHidden(), button == "security");
        if (button == "start") {
            emit fx.list->_startChatButton->clicked();
            QCOMPARE(fx.world.log.calls(), QStringList({"showStartChatBox"}));
        }
        cSetContactsReceived(false);
        cSetSecurityMode(false);
    }

    // Hovering: the row under the pointer in its section, -1 in every other; found
    // messages only in FoundState.
    void hover_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("highlight");
        const int F = DialogsInner::FilterState, Found = DialogsInner::FoundState;
        // Sections: 2 filtered, 1 people, 2 channels, 1 bot, 2 found.
        // people at 2H+B, channels at 3H+2B, bots at 5H+3B, found at 6H+4B.
        QTest::newRow("first filtered") << F << 5 << "filtered 0";
        // A row holds its top pixel but not the one just past its bottom: y 123 is the last pixel
        // of the second filter row, and the people header begins at 124. The people row in turn
        // starts exactly at 164.
        QTest::newRow("second filtered") << F << 2 * H - 1 << "filtered 1";
        QTest::newRow("people header") << F << 2 * H + 5 << "none";
        QTest::newRow("people") << F << 2 * H + B << "people 0";
        // Channels start at 3 * 62 + 2 * 40 = 266, so the second one covers 328 to 389, and y 329
        // falls just inside it.
        QTest::newRow("second channel") << F << 4 * H + 2 * B + 1 << "channel 1";
        QTest::newRow("bot") << F << 5 * H + 3 * B << "bot 0";
        // The same y, 594, is used in both states. It is the top of the second found row, as those
        // rows start at 532, and only the state decides whether it is highlighted.
        QTest::newRow("found in filter state") << F << 7 * H + 4 * B << "none";
        QTest::newRow("found in found state") << Found << 7 * H + 4 * B << "found 1";
    }
    void hover() {
        QFETCH(int, state);
        QFETCH(int, y);
        QFETCH(QString, highlight);
        Fixture fx;
        fx.sections(2, 1, 2, 1, 2, false, DialogsInner::State(state));
        fx.hover(5); // something highlighted first: moving off it must clear it
        fx.hover(y);
        QCOMPARE(fx.highlight(), highlight);
        // The hand cursor has to follow the highlight: over a header it must go back to the arrow,
        // although the first hover had just set the hand.
        QCOMPARE(fx.list->cursor().shape(),
                 highlight == "none" ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

    void chatsHover() {
        Fixture fx;
        fx.chats(3);
        fx.list->refresh(false);
        // y 65 is three pixels into the second row, so u2 is highlighted. Leaving the widget must
        // clear it without a further move.
        fx.hover(H + 3);
        QCOMPARE(fx.highlight(), QStringLiteral("chat u2"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(fx.list.get(), &leave);
        QCOMPARE(fx.highlight(), QStringLiteral("none"));
    }

    // Keyboard steps in ChatsState: (rows, keys "d"/"u"/"D<pixels>"/"U<pixels>") -> the
    // highlighted chat and the last band asked to scroll to.
    void chatKeys_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<int>("scrolls"); // how many mustScrollTo
        // Without a highlight, up has nothing to step back from in the chat list and does not
        // scroll. The sections behave differently: there a first step up selects the first row.
        QTest::newRow("up with nothing") << 3 << QStringList{"u"} << "none" << 0;
        QTest::newRow("down with nothing") << 3 << QStringList{"d"} << "chat u1" << 1;
        QTest::newRow("down twice") << 3 << QStringList{"d", "d", "d"} << "chat u3" << 3;
        // A step that cannot move still asks for a scroll, hence four scrolls for three rows. This
        // brings the highlighted row back into view if the user had scrolled away.
        QTest::newRow("down stays on the last")
            << 3 << QStringList{"d", "d", "d", "d"} << "chat u3" << 4;
        QTest::newRow("up stays on the first") << 3 << QStringList{"d", "u"} << "chat u1" << 2;
        QTest::newRow("down on an empty list") << 0 << QStringList{"d"} << "none" << 0;
        // A page moves by whole rows: 130 / 62 gives 2. With nothing highlighted the count starts
        // from the first row, so the highlight lands on u3. A page of 1000 pixels would give 16
        // rows and is held at the last one.
        QTest::newRow("page down") << 5 << QStringList{"D130"} << "chat u3" << 1;
        QTest::newRow("page down to the end") << 5 << QStringList{"D1000"} << "chat u5" << 1;
        // 10 / 62 gives no rows, so u1 stays highlighted, but the page still asks for a scroll:
        // one for the step down and one for the page.
        QTest::newRow("page smaller than a row still scrolls")
            << 5 << QStringList{"d", "D10"} << "chat u1" << 2;
        QTest::newRow("page up with nothing") << 5 << QStringList{"U300"} << "none" << 0;
        QTest::newRow("page up") << 5 << QStringList{"D1000", "U130"} << "chat u3" << 2;
    }
    void chatKeys() {
        QFETCH(int, rows);
        QFETCH(QStringList, keys);
        QFETCH(QString, highlight);
        QFETCH(int, scrolls);
        Fixture fx;
        fx.chats(rows);
        // The keys must start from no highlight, whatever placing the chats left. The spy is made
        // after that too, so it counts only the scrolls the keys cause.
        fx.list->_selectedRow = nullptr;
        QSignalSpy scrolled(fx.list.get(), &DialogsInner::mustScrollTo);
        for (const QString &key : keys) {
            if (key == "d" || key == "u") {
                fx.list->selectSkip(key == "d" ? 1 : -1);
            } else {
                // The letter gives the direction and the rest the page height in pixels, so "U130"
                // is a page of 130 pixels upwards.
                fx.list->selectSkipPage(key.mid(1).toInt(), key[0] == 'D' ? 1 : -1);
            }
        }
        QCOMPARE(fx.highlight(), highlight);
        QCOMPARE(scrolled.size(), scrolls);
        if (scrolls) {
            // The band must be exactly the highlighted row, top and bottom. The row is read only
            // if a scroll was expected, because the cases without one have no highlighted row.
            const int y = fx.list->_selectedRow->index * H;
            QCOMPARE(scrolled.last(), (QList<QVariant>{y, y + H}));
        }
    }

    // Steps outside ChatsState run over the sections as one sequence.
    void sectionKeys_data() {
        QTest::addColumn<QList<int>>("sizes"); // filtered, people, channels, bots, found
        QTest::addColumn<QList<int>>("steps"); // selectSkip directions
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<int>("top");
        // This is the bottom of the channel row, 164, before the header of the found messages. The
        // second found row is therefore at 164 + 40 + 62 = 266.
        const int found0 = 2 * H + B; // with 1 filtered, 1 channel: found after the channel
        QTest::newRow("first up selects the first row")
            << QList<int>{0, 2, 1, 0, 0} << QList<int>{-1} << "people 0" << B;
        QTest::newRow("only found: first down")
            << QList<int>{0, 0, 0, 0, 3} << QList<int>{1} << "found 0" << B;
        // Five steps over three rows: the first selects row 0, two more reach row 2, and the
        // others leave it there, with its top at 40 + 2 * 62 = 164.
        QTest::newRow("only found: stops at the last")
            << QList<int>{0, 0, 0, 0, 3} << QList<int>{1, 1, 1, 1, 1} << "found 2" << B + 2 * H;
        QTest::newRow("last channel to first bot")
            << QList<int>{0, 0, 2, 1, 0} << QList<int>{1, 1, 1} << "bot 0" << 2 * H + 2 * B;
        QTest::newRow("last bot to first found")
            << QList<int>{0, 0, 0, 1, 2} << QList<int>{1, 1} << "found 0" << H + 2 * B;
        // Empty sections are passed over: the three steps down go to the filter result, the
        // channel and the first found message, and the two up go back through the channel to the
        // filter result at 0.
        QTest::newRow("back up across a border")
            << QList<int>{1, 0, 1, 0, 2} << QList<int>{1, 1, 1, -1, -1} << "filtered 0" << 0;
        // The first step only selects the filter result. The skip of 5 then runs past the end of
        // the four rows and is held at the last, the second found message.
        QTest::newRow("skip of several")
            << QList<int>{1, 0, 1, 0, 2} << QList<int>{1, 5} << "found 1" << found0 + B + H;
        // A top of -1 marks a case where no scroll at all may be asked for.
        QTest::newRow("nothing at all")
            << QList<int>{0, 0, 0, 0, 0} << QList<int>{1} << "none" << -1;
    }
    void sectionKeys() {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, steps);
        QFETCH(QString, highlight);
        QFETCH(int, top);
        Fixture fx;
        fx.sections(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], false,
                    DialogsInner::FoundState);
        QSignalSpy scrolled(fx.list.get(), &DialogsInner::mustScrollTo);
        for (const int step : steps) fx.list->selectSkip(step);
        QCOMPARE(fx.highlight(), highlight);
        if (top < 0) {
            QVERIFY(scrolled.isEmpty());
        } else {
            QCOMPARE(scrolled.last(), (QList<QVariant>{top, top + H}));
        }
        // A page of one row and a bit moves one row on, a page under one row stays.
        if (top >= 0) {
            fx.list->selectSkipPage(H - 1, 1);
            QCOMPARE(fx.highlight(), highlight);
        }
    }

    // Choosing: what opens, through which call, and when the search counts as answered.
    void choose_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("stackEmpty");
        QTest::addColumn<bool>("selectingWithConfirm");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("resultChosen");
        QTest::newRow("chat row") << "chat" << true << false << QStringList{"choosePeer u2"}
                                  << false;
        // Only a filter result reports that the search was answered, and not while a target is
        // being chosen with confirmation, as the next case shows: there the chat is passed on but
        // the signal is held back.
        QTest::newRow("filter result")
            << "filtered" << true << false << QStringList{"choosePeer u11"} << true;
        QTest::newRow("filter result while choosing a target with confirmation")
            << "filtered" << true << true << QStringList{"choosePeer u11"} << false;
        QTest::newRow("people result, stack empty")
            << "people" << true << false << QStringList{"showPeerProfile u21 0 -1 0"} << false;
        // With something on the stack, the step back has to come before the profile opens. The
        // calls are compared in order, so the reverse would fail.
        QTest::newRow("channel result goes back a step first")
            << "channel" << false << false
            << QStringList{"showBackFromStack", "showPeerProfile chan1 0 -1 0"} << false;
        QTest::newRow("bot result")
            << "bot" << false << false
            << QStringList{"showBackFromStack", "showPeerProfile bot_1 0 -1 0"} << false;
        // The uid exists only once the item is made, after this table is filled, so the test puts
        // the real one in place of the marker.
        QTest::newRow("found message")
            << "found" << true << false << QStringList{"choosePeer u11 <uid>"} << false;
        QTest::newRow("nothing") << "none" << true << false << QStringList{} << false;
    }
    void choose() {
        QFETCH(QString, pick);
        QFETCH(bool, stackEmpty);
        QFETCH(bool, selectingWithConfirm);
        QFETCH(QStringList, calls);
        QFETCH(bool, resultChosen);
        Fixture fx;
        fx.host.stackEmpty = stackEmpty;
        fx.host.selectingWithConfirm = selectingWithConfirm;
        if (pick == "chat") {
            fx.chats(3);
            fx.list->selectSkip(1);
            fx.list->selectSkip(1);
        } else {
            fx.sections(1, 1, 1, 1, 1, false, DialogsInner::FoundState);
            // Each section here has exactly one row, so index 0 is valid. Only the picked section
            // gets a highlight, and "none" sets no index at all, which must make choosePeer()
            // return false.
            if (pick == "filtered") fx.list->_filteredSelected = 0;
            if (pick == "people") fx.list->_peopleSelected = 0;
            if (pick == "channel") fx.list->_channelSelected = 0;
            if (pick == "bot") fx.list->_botSelected = 0;
            if (pick == "found") fx.list->_foundSelected = 0;
        }
        if (pick == "found") calls.replaceInStrings("<uid>", fx.items.front()->uuid());
        QSignalSpy chosen(fx.list.get(), &DialogsInner::searchResultChosen);
        QCOMPARE(fx.list->choosePeer(), pick != "none");
        // The log also holds other calls, so only those that open or show something are compared,
        // in the order they were made.
        QCOMPARE(fx.world.log.calls().filter(QRegularExpression("^(choose|show)")), calls);
        QCOMPARE(chosen.size(), resultChosen ? 1 : 0);
        // Choosing drops the highlight in every case, so a second call cannot choose the same row
        // again.
        QCOMPARE(fx.highlight(), QStringLiteral("none"));
        QVERIFY(fx.session.iqs().isEmpty()); // no capacity asked for another's chat
    }

    // The own chat opens and its cloud capacity is asked for; a click chooses too.
    void chooseOwnChat() {
        Fixture fx;
        fx.world.addUser(kChatListSelf, "me");
        fx.world.place(kChatListSelf, 5);
        fx.chats(2);
        // The own chat is first despite its key of 5 against 999 and 998: its place does not
        // depend on the key. A press at y 10 therefore hits it.
        QCOMPARE(fx.list->_dialogs.list.first->history->peerName(), QString(kChatListSelf));
        fx.press(10);
        QCOMPARE(fx.world.log.calls().filter("choosePeer"), QStringList({"choosePeer u100"}));
        QCOMPARE(fx.session.iqs().size(), 1);
        // The request text is base64, so it is decoded before looking for the chat's id, which is
        // the own name twice.
        QVERIFY2(
            QByteArray::fromBase64(fx.session.iqs().front().req.toLatin1()).contains("u100_u100"),
            qPrintable(fx.session.iqs().front().xml));
    }

    // The walk to the previous and next entry.
    void walk_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("from");   // peer name
        QTest::addColumn<bool>("fromFound"); // with the found message's uid
        QTest::addColumn<QString>("before"); // "peer uid" or "-"
        QTest::addColumn<QString>("after");
        // Sections: filtered u11 u12, people u21, channel chan1, bot bot_1, found in u11.
        QTest::newRow("first filter result") << "filter"
                                             << "u11" << false << "-"
                                             << "u12 unread-u12";
        // A neighbour comes with its first unread message, such as unread-u12, and one without
        // unread messages with an empty id, which leaves the trailing space in "chan1 ". A found
        // message comes with its own uid.
        QTest::newRow("across people") << "filter"
                                       << "u21" << false << "u12 unread-u12"
                                       << "chan1 ";
        QTest::newRow("bot to found") << "filter"
                                      << "bot_1" << false << "chan1 "
                                      << "u11 <uid>";
        // The uid tells the found message from the filter result of the same peer u11. Without it
        // the walk would start at the first filter row, as in the first case.
        QTest::newRow("last found") << "filter"
                                    << "u11" << true << "bot_1 "
                                    << "-";
        QTest::newRow("not shown") << "filter"
                                   << "u5" << false << "-"
                                   << "-";
        QTest::newRow("first chat") << "chats"
                                    << "u1" << false << "-"
                                    << "u2 unread-u2";
        QTest::newRow("last chat") << "chats"
                                   << "u3" << false << "u2 unread-u2"
                                   << "-";
        QTest::newRow("peer without a chat row") << "chats"
                                                 << "u11" << false << "-"
                                                 << "-";
    }
    void walk() {
        QFETCH(QString, state);
        QFETCH(QString, from);
        QFETCH(bool, fromFound);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Fixture fx;
        fx.chats(3);
        if (state == "filter") {
            fx.sections(2, 1, 1, 1, 1, false, DialogsInner::FoundState);
        } else {
            fx.world.addUser("u11", "not a chat");
        }
        // Only these two get an unread message, so the other expected answers have an empty id. In
        // the chats case u12 does not exist, hence the check for null.
        for (const QString &name : {"u2", "u12"}) {
            if (Xmpp::User *user = Xmpp::peerData()->user(name))
                user->setFirstUnreadMessage("unread-" + name);
        }
        const QString uid = fx.items.empty() ? QString() : fx.items.front()->uuid();
        before.replace("<uid>", uid);
        after.replace("<uid>", uid);
        const auto text = [](Xmpp::Peer *peer, const QString &msgId) {
            return peer ? QStringLiteral("%1 %2").arg(peer->name(), msgId) : QStringLiteral("-");
        };
        Xmpp::Peer *in = Xmpp::peerData()->peer(from);
        if (!in) in = fx.world.addUser(from, from);
        Xmpp::Peer *out = in;
        // The outputs start with a real peer and a marker id, so a walk that finds no neighbour
        // has to set the peer to null itself; leaving the outputs untouched would not compare
        // equal to "-".
        QString outId = QStringLiteral("x");
        fx.list->peerBefore(in, fromFound ? uid : QString(), out, outId);
        QCOMPARE(text(out, outId), before);
        fx.list->peerAfter(in, fromFound ? uid : QString(), out, outId);
        QCOMPARE(text(out, outId), after);
    }

    // Scrolling to a peer: its chat row, else (outside the chats) the found message of that
    // uid, else the filter result; nothing for a peer not shown.
    void scrollToPeer() {
        Fixture fx;
        fx.chats(3);
        QSignalSpy scrolled(fx.list.get(), &DialogsInner::mustScrollTo);
        fx.list->scrollToPeer("u3", QString());
        // u9 is not known here, so the count stays at one and the last band is still that of u3,
        // the third row, 124 to 186.
        fx.list->scrollToPeer("u9", QString());
        QCOMPARE(scrolled.size(), 1);
        QCOMPARE(scrolled.last(), (QList<QVariant>{2 * H, 3 * H}));

        fx.sections(2, 0, 0, 0, 2, false, DialogsInner::FoundState);
        const int found = fx.list->searchedOffset();
        // u11 is also the first filter result, but the uid wins: found messages start at 2 * 62 +
        // 40 = 164, so the second covers 226 to 288.
        fx.list->scrollToPeer("u11", fx.items[1]->uuid());
        QCOMPARE(scrolled.last(), (QList<QVariant>{found + H, found + 2 * H}));
        // A uid that matches no found message falls back to the filter result, here the second
        // row, 62 to 124.
        fx.list->scrollToPeer("u12", "no such message");
        QCOMPARE(scrolled.last(), (QList<QVariant>{H, 2 * H}));
        fx.list->scrollToPeer("u3", QString()); // a chat row, but not shown now
        QCOMPARE(scrolled.size(), 3);
    }

    // A drag over the list highlights and answers the peer under it.
    void dragOver() {
        Fixture fx;
        fx.chats(2);
        QCOMPARE(fx.list->updateFromParentDrag(fx.list->mapToGlobal(QPoint(10, H + 5)))->name(),
                 QStringLiteral("u2"));
        QCOMPARE(fx.highlight(), QStringLiteral("chat u2"));
        // Two chats end at 124, so y 310 is below the last row and the answer must be null rather
        // than the nearest chat.
        QCOMPARE(fx.list->updateFromParentDrag(fx.list->mapToGlobal(QPoint(10, 5 * H))), nullptr);
        // The same list now shows sections, so the same call must look through them instead of the
        // chat rows, which still exist but are not shown.
        fx.sections(1, 1, 0, 0, 1, false, DialogsInner::FoundState);
        Xmpp::Peer *person = fx.list->updateFromParentDrag(
            fx.list->mapToGlobal(QPoint(10, fx.list->peopleOffset() + 3)));
        QCOMPARE(person ? person->name() : QString(), QStringLiteral("u21"));
        Xmpp::Peer *found = fx.list->updateFromParentDrag(
            fx.list->mapToGlobal(QPoint(10, fx.list->searchedOffset() + 3)));
        QCOMPARE(found ? found->name() : QString(), QStringLiteral("u11"));
    }

    // The stored chat list: read from the last name to the first, equal keys keep that
    // order; the first row is highlighted; a history is made with the stored unread count.
    void dialogsReceived() {
        Fixture fx;
        for (const char *name : {"u1", "u2", "u3"}) fx.world.addUser(name, name);
        Xmpp::Dialog d1, d2, d3;
        d2.unreadCount = 4;
        // The three dialogs have equal keys, so only the reading order separates them. Reading
        // starts at u7, which is dropped for want of a peer, and then puts u3, u2 and u1 below one
        // another.
        fx.list->dialogsReceived({{"u1", &d1}, {"u2", &d2}, {"u3", &d3}, {"u7", &d1}});
        QStringList rows;
        // The row list ends in a marker row, not in null, so the walk has to stop at end and must
        // not read a history from it.
        for (DialogRow *row = fx.list->_dialogs.list.first; row != fx.list->_dialogs.list.end;
             row = row->next) {
            rows << row->history->peerName();
        }
        QCOMPARE(rows, QStringList({"u3", "u2", "u1"})); // u7 has no peer: no row
        QCOMPARE(fx.highlight(), QStringLiteral("chat u3"));
        QCOMPARE(fx.world.history("u2")->getUnreadCount(), 4);
        // The history keeps its rows by letter, with the character 0 for the row in the whole
        // list. It must be the very row the list holds, or later moves and removals would act on
        // another one.
        QCOMPARE(fx.world.history("u2")->getDialogs().value(QChar(0)),
                 fx.list->_dialogs.list.rowByName.value("u2"));
        QCOMPARE(fx.list->height(), 3 * H);
    }

    // A chat placed anew moves (a pinned one into the pinned band, under the own chat) and
    // reports where from and to; one whose place stays reports equal places.
    void createDialog() {
        Fixture fx;
        fx.world.addUser(kChatListSelf, "me");
        fx.world.place(kChatListSelf, 1);
        fx.chats(3);
        QSignalSpy moved(fx.list.get(), &DialogsInner::dialogMoved);
        fx.world.addUser("u9", "pinned");
        // Pinned before it is placed, so the very first placing puts it at index 1, under the own
        // chat, though its key of 2 is far below those of u1 to u3.
        fx.world.pin("u9");
        fx.world.place("u9", 2);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(fx.list->_dialogs.list.rowByName.value("u9")->index, 1);
        QCOMPARE(fx.list->height(), 5 * H);

        // The order is own chat, u9, u1, u2, u3, so u3 leaves index 4 at 248 and arrives at index
        // 2 at 124. The pinned chat stays above it although 5000 is the highest key.
        fx.world.place("u3", 5000); // newest unpinned: under the pinned chat
        QCOMPARE(moved.last(), (QList<QVariant>{4 * H, 2 * H}));
        // The higher key changes nothing in the order, yet the signal still comes, with 124 as
        // both places.
        fx.world.place("u3", 5001);
        QCOMPARE(moved.last(), (QList<QVariant>{2 * H, 2 * H}));
    }

    void addNewPeer() {
        Fixture fx;
        fx.chats(2);
        fx.world.addUser("u5", "no chat");
        Xmpp::Group *joined = fx.world.addGroup("u1_1", "joined", {"u7", kChatListSelf});
        Xmpp::Group *left = fx.world.addGroup("u1_2", "left", {"u7"});
        Xmpp::Channel *channel = fx.world.addChannel("news", "news");
        fx.world.place("news", 998); // placed after u2 in the same second: above it
        Xmpp::User stranger("u404");

        QCOMPARE(fx.list->addNewPeer(nullptr, false), DialogsInner::kNoSuchPeer);
        // This user object is not in the registry, and a peer the registry does not hold is
        // refused just like null.
        QCOMPARE(fx.list->addNewPeer(&stranger, false), DialogsInner::kNoSuchPeer);
        QCOMPARE(fx.list->addNewPeer(Xmpp::peerData()->peer("u5"), false),
                 DialogsInner::kNoChatRow);
        // The rows are u1, news, u2, so u2 is at 2 * 62 = 124. The true asks for its row to be
        // highlighted as well.
        QCOMPARE(fx.list->addNewPeer(Xmpp::peerData()->peer("u2"), true), 2 * H);
        QCOMPARE(fx.highlight(), QStringLiteral("chat u2"));
        QCOMPARE(fx.list->addNewPeer(joined, false), DialogsInner::kNoChatRow);
        QCOMPARE(fx.list->addNewPeer(left, false), DialogsInner::kNotJoined);
        QCOMPARE(fx.list->addNewPeer(channel, false), H);
        // u5 and u2 are counted: a contact without a chat row is still added to the contacts.
        // Likewise the joined group enters the groups list although the answer was kNoChatRow,
        // while the group left does not.
        QCOMPARE(fx.list->contactsList().list.count, 2);
        QCOMPARE(fx.list->groupsList().list.count, 1);
        QVERIFY(fx.list->groupsList().list.rowByName.contains("u1_1"));

        QCOMPARE(fx.list->addNewContact(Xmpp::peerData()->user("u1"), true), 0);
        QCOMPARE(fx.highlight(), QStringLiteral("chat u1"));
        QCOMPARE(fx.list->contactsList().list.count, 3);
    }

    // The server's deletions: through the main content, never for the customer-service
    // account or a name the registry does not know.
    void deleteDialogSignal() {
        Fixture fx;
        fx.chats(2);
        fx.world.addUser("u50", "service");
        // The service account is known to the registry here, so only its role can keep it from
        // being deleted. The setting lives outside the fixture and is emptied at the end.
        Xmpp::setCustomerServer("u50");
        emit fx.session.manager->deleteDialog("u50");
        emit fx.session.manager->deleteDialog("u404");
        emit fx.session.manager->deleteDialog("u1");
        QCOMPARE(fx.world.log.calls().filter("delete"), QStringList({"deleteConversation u1 1 0"}));
        Xmpp::setCustomerServer(QString());
    }

    void removeAndReplace() {
        Fixture fx;
        fx.chats(3);
        fx.list->selectSkip(1);
        fx.list->removeDialog(Xmpp::peerData()->peer("u2"));
        // The highlight is a pointer to a row, so removing a chat may clear it only if that very
        // row goes, as the removal of u1 below does.
        QCOMPARE(fx.highlight(), QStringLiteral("chat u1")); // another chat: kept
        // The history must forget its rows along with the list, or it would keep pointers to rows
        // that are gone.
        QVERIFY(fx.world.history("u2")->getDialogs().isEmpty());
        QCOMPARE(fx.world.log.calls().filter("dialogsUpdated").size(), 1);
        QCOMPARE(fx.list->height(), 2 * H);
        fx.list->removeDialog(Xmpp::peerData()->peer("u1"));
        QCOMPARE(fx.highlight(), QStringLiteral("none"));

        // A row freed under the highlight hands it to its replacement.
        fx.list->selectSkip(1);
        QCOMPARE(fx.highlight(), QStringLiteral("chat u3"));
        fx.chats(1); // u1 again, on top
        DialogRow *u1 = fx.list->_dialogs.list.rowByName.value("u1");
        // u3 is highlighted and its row is deleted with u1 named as the replacement. The highlight
        // must move over to u1 and not keep pointing at the freed row.
        fx.list->_dialogs.list.del("u3", u1);
        QCOMPARE(fx.highlight(), QStringLiteral("chat u1"));
    }

    // Forgetting everything empties every list and the histories' rows, so the same chats
    // come back as new rows.
    void destroyData() {
        Fixture fx;
        fx.chats(3);
        // Puts u1 among the contacts and highlights it, so that both the contacts list and the
        // highlight have something to lose.
        fx.list->addNewPeer(Xmpp::peerData()->peer("u1"), true);
        fx.sections(1, 1, 0, 0, 2, false, DialogsInner::ChatsState);
        fx.list->destroyData();
        QCOMPARE(fx.list->_dialogs.list.count, 0);
        QCOMPARE(fx.list->contactsList().list.count, 0);
        QVERIFY(fx.list->contactsList().letterLists.isEmpty());
        QVERIFY(fx.list->_foundMessages.isEmpty());
        QVERIFY(fx.list->_filtered.isEmpty());
        QVERIFY(fx.list->_people.isEmpty());
        QCOMPARE(fx.highlight(), QStringLiteral("none"));
        QVERIFY(fx.world.history("u1")->getDialogs().isEmpty());
        // A history still holding its old rows would look as if the chat were already listed; the
        // count of 1 shows that a new row was made.
        fx.world.place("u1", 10);
        QCOMPARE(fx.list->_dialogs.list.count, 1);
    }

    // Renames reach all three indexes through the main content's signal.
    void renameSignal() {
        Fixture fx;
        fx.chats(2);
        Xmpp::User *user = Xmpp::peerData()->user("u2");
        fx.list->addNewPeer(user, false);
        // Taken before the rename, as the letters follow the name. The signal has to carry the old
        // ones, which tell under which letters the peer was listed so far.
        const QString oldChars = user->displayNameChars();
        // A contacts letter list made before the rename is kept through it.
        QVERIFY(fx.list->contactsList().letterList('u')->rowByName.contains("u2"));
        user->setNickname("zed");
        emit fx.signalSource.peerNameChanged(user, QString(), oldChars);
        const auto holds = [](DialogsIndexed &index, QChar ch) {
            return index.letterList(ch)->rowByName.contains("u2");
        };
        // Makes sure the old name really was listed under u; otherwise the two checks that u2 is
        // gone from there would prove nothing.
        QVERIFY(oldChars.contains('u'));
        QVERIFY(holds(fx.list->contactsList(), 'z'));
        QVERIFY(holds(fx.list->_dialogs, 'z'));
        QVERIFY(!holds(fx.list->_dialogs, 'u'));
        QVERIFY(!holds(fx.list->contactsList(), 'u'));
    }
};

// Creates the application object the widgets need and runs the tests. The moc output is included
// after it because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(DialogsInnerTest)
#include "tst_dialogsinner.moc"
