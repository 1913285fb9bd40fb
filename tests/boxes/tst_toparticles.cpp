// The channels' top-article window over the session manager with its real IQ engine: the
// paging (index 1 and 60 first, the next page at once while a full page leaves the rows
// short, never again after a short page or a failure), the records (one row per article at
// its later place with its first record, the content handed on, checked with Python's
// json.loads), the two-line title cut, the click inside the article box only, the texts,
// and the window's placement (the default table, the small-screen clamp, the saved flags).

#include "app/PlatformWindow.h"
#include "boxes/ChannelTopArticleBox.h"
#include "boxes/FlexWindowPlacement.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "protocol/wire/botChannel.pb.h"
#include "support/PythonScript.h"
#include "support/RecordingPaintDevice.h"
#include "support/SessionFixture.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeLinkTargets.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"

#include <QtTest/QtTest>

#include <memory>

using TestSupport::SentStanza;

namespace {

QRect gDesktop(0, 0, 1920, 1080);
QRect fakeDesktop(QWidget *) { return gDesktop; }

struct World {
    TestSupport::SessionFixture fixture;
    TestSupport::CallLog log;
    TestSupport::FakeMainContentTargets content{&log};
    TestSupport::ScopedMainContentTargets useContent{&content};

    World() { fixture.clientState = 2; }

    // The top-article requests sent so far: "index/len" and their ids.
    QStringList pages(QStringList *ids = nullptr) const {
        QStringList out, seen;
        for (const SentStanza &s : fixture.iqs()) {
            // A resend of an unanswered request keeps its id.
            if (s.element != QLatin1String("toparticle") || seen.contains(s.id)) continue;
            seen << s.id;
            const auto request = s.payload<wire::TopArticleQueryRequest>();
            out << QStringLiteral("%1/%2").arg(request.index()).arg(request.len());
            if (ids) *ids << s.id;
        }
        return out;
    }
    // A page of `count` articles named from `first` on.
    static wire::TopArticleQueryResponse page(int first, int count, quint64 total = 500) {
        wire::TopArticleQueryResponse r;
        r.mutable_result()->set_return_code(0);
        r.mutable_result()->set_description("");
        r.set_totalcount(total);
        for (int n = first; n < first + count; ++n) {
            wire::Article *a = r.add_articles();
            a->set_article_id(QStringLiteral("a%1").arg(n).toStdString());
            a->set_channel_inner_id("news");
            a->set_title(QStringLiteral("Title %1").arg(n).toStdString());
            a->set_digest("d");
            a->set_title_img_key("");
            a->set_update_time(1700000000000ULL);
            a->set_channel_name("News");
        }
        return r;
    }
    // Answers the last page request with `count` articles named from `first` on.
    bool answerLast(int first, int count, quint64 total = 500) {
        const QList<SentStanza> iqs = fixture.iqs();
        for (int i = iqs.size() - 1; i >= 0; --i) {
            if (iqs[i].element != QLatin1String("toparticle")) continue;
            return fixture.answerResult(iqs[i], page(first, count, total));
        }
        return false;
    }
};

// The texts the list widget paints itself, under its list view's rows.
QStringList ownTexts(QWidget &list) {
    RecordingPaintDevice device(list.size());
    list.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    QStringList texts;
    for (const RecordedText &text : device.engine.texts) texts << text.text;
    return texts;
}

} // namespace

class TestTopArticles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> env;

private slots:
    void initTestCase() {
        env = std::make_unique<TestSupport::WidgetTestEnv>();
        psSetScreenAreaReader(&fakeDesktop);
    }
    void cleanupTestCase() {
        psSetScreenAreaReader(nullptr);
        env.reset();
    }
    void init() { cSetTopArticleWindowPos(TFlexWindowPos()); }

    // ---- Paging ----

    // A full page whose rows end within three list heights asks for the next page at
    // once; a short page ends the paging; the end row follows the articles.
    void fullPageThenShortPage() {
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 3000); // 61 rows of 96 end within three heights of 3000
        list.show();
        list.init();
        QStringList ids;
        QCOMPARE(world.pages(&ids), QStringList{"1/60"});
        QCOMPARE(list.backgroundText(), QStringLiteral("Searching..."));
        QVERIFY(world.answerLast(1, 60));
        QCOMPARE(world.pages(), (QStringList{"1/60", "61/60"}));
        QCOMPARE(list.articleOrder().size(), 60);
        QCOMPARE(list.listViewCount(list.listView()), 61);
        QCOMPARE(list.totleCount(), 500);
        QVERIFY(world.answerLast(61, 59));
        QCOMPARE(list.articleOrder().size(), 119);
        list.listView()->scrollToY(1000000);
        list.onScrolled();
        QCOMPARE(world.pages(), (QStringList{"1/60", "61/60"}));
        QVERIFY(list.pagingStopped());
        // With rows the list has no status of its own: the end row says "No result".
        QCOMPARE(list.backgroundText(), QString());
        QCOMPARE(ownTexts(list), QStringList());
    }

    // An empty first page ends the paging: scrolling asks for nothing more.
    void emptyPageEnds() {
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 3000);
        list.show();
        list.init();
        QVERIFY(world.answerLast(1, 0, 0));
        list.onScrolled();
        list.onScrolled();
        QCOMPARE(world.pages(), QStringList{"1/60"});
        QVERIFY(list.pagingStopped());
        QCOMPARE(list.backgroundText(), QStringLiteral("No article!"));
        QCOMPARE(ownTexts(list), QStringList{"No article!"});
    }

    // Rows that reach far below: the next page waits until scrolling brings the bottom
    // within three list heights.
    void nextPageWaitsForScrolling() {
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 300);
        list.show();
        list.init();
        QVERIFY(world.answerLast(1, 60));
        QCOMPARE(world.pages(), QStringList{"1/60"});
        QVERIFY(!list.pagingStopped());
        list.listView()->scrollToY(1000000);
        list.onScrolled();
        QCOMPARE(world.pages(), (QStringList{"1/60", "61/60"}));
    }

    // A server that answers within the send (as a local stand-in may): the answer is taken,
    // and the list's paging lock is not held while the request goes out.
    void answerWithinSend() {
        World world;
        QStringList pages;
        world.fixture.manager->iqManager()->setStanzaWriter([&world, &pages](const JxStanza &iq) {
            const QDomElement child = TestSupport::SessionFixture::stanzaDocument(iq)
                                          .documentElement()
                                          .firstChildElement();
            if (child.localName() != QLatin1String("toparticle")) return true;
            SentStanza request;
            request.id = iq.id();
            request.element = child.localName();
            request.xmlns = child.namespaceURI();
            request.req = child.firstChildElement(QStringLiteral("req")).text();
            const auto asked = request.payload<wire::TopArticleQueryRequest>();
            pages << QStringLiteral("%1/%2").arg(asked.index()).arg(asked.len());
            // Two full pages, then a short one.
            const int first = int(asked.index());
            return world.fixture.answerResult(request,
                                              World::page(first, first > 60 ? 10 : 60, 130));
        });
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 3000);
        list.show();
        list.init();
        QCOMPARE(pages, (QStringList{"1/60", "61/60"}));
        QCOMPARE(list.articleOrder().size(), 70);
        QVERIFY(list.pendingRequestId().isEmpty());
        QVERIFY(list.pagingStopped());
        QCOMPARE(list.totleCount(), 130);
    }

    // A failure leaves the request pending: "Searching..." stays and nothing more is asked.
    void failureStops_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("error answer") << 0;
        QTest::newRow("time-out") << 1;
    }
    void failureStops() {
        QFETCH(int, how);
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 3000);
        list.show();
        list.init();
        const SentStanza request = world.fixture.iqs().last();
        if (how == 0) {
            QVERIFY(world.fixture.answerError(request));
        } else {
            world.fixture.tick(200);
        }
        list.onScrolled();
        QCOMPARE(world.pages(), QStringList{"1/60"});
        QCOMPARE(list.backgroundText(), QStringLiteral("Searching..."));
        QCOMPARE(list.listViewCount(list.listView()), 0);
    }

    // Not connected: nothing is pending and the list says so.
    void offline() {
        World world;
        world.fixture.clientState = 0;
        ChannelTopArticleListView list(nullptr);
        list.init();
        QCOMPARE(world.pages(), QStringList());
        QCOMPARE(list.backgroundText(), QStringLiteral("No article!"));
    }

    // A page of another id is dropped; a repeated id gives one row at its later place
    // with the record of the first; text that is no array adds nothing.
    void pageTexts() {
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(600, 300);
        list.init();
        const QString pending = list.pendingRequestId();
        list.queryChannelTopArticleResult("other", TestSupport::j("[{'article_id':'x'}]"), 1, 0,
                                          QString());
        QCOMPARE(list.articleOrder(), QStringList());
        list.queryChannelTopArticleResult(pending,
                                          TestSupport::j("[{'article_id':'a','title':'first'},"
                                                         "{'article_id':'b','title':'B'},"
                                                         "{'article_id':'a','title':'second'}]"),
                                          3, 0, QString());
        QCOMPARE(list.articleOrder(), (QStringList{"b", "a"}));
        QCOMPARE(list.record("a")->article().title(), QStringLiteral("first"));
        list.parseItemFromArticleString(QStringLiteral("{\"article_id\":\"c\"}"));
        list.parseItemFromArticleString(QStringLiteral("not json"));
        QCOMPARE(list.articleOrder(), (QStringList{"b", "a"}));
        QVERIFY(list.pagingStopped());
    }

    // The content handed on reads back, with Python's json.loads, as the eight keys of the
    // fixture article with the 64-bit time, in alphabetical order.
    void contentRoundTrip() {
        World world;
        ChannelTopArticleListView list(nullptr);
        list.init();
        list.parseItemFromArticleString(QStringLiteral(
            "[{\"article_id\":\"a1\",\"channel_inner_id\":\"news\","
            "\"title\":\"T \\\"quoted\\\" \u00e9\",\"digest\":\"D\",\"title_img_key\":\"k\","
            "\"update_time\":1700000000000,\"channel_name\":\"News\","
            "\"allow_forwarding\":false}]"));
        const QString content = list.record("a1")->toContent();
        const TestSupport::PythonResult parsed = TestSupport::runPython(
            QStringLiteral("import json,sys\n"
                           "d=json.loads(sys.argv[1])\n"
                           "print(list(d[0].keys()))\n"
                           "print(d==[{'allow_forwarding':False,'article_id':'a1',"
                           "'channel_inner_id':'news','channel_name':'News','digest':'D',"
                           "'title':'T \"quoted\" \\u00e9','title_img_key':'k',"
                           "'update_time':1700000000000}])"),
            {content});
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        QCOMPARE(QString::fromUtf8(parsed.output).trimmed(),
                 QStringLiteral("['allow_forwarding', 'article_id', 'channel_inner_id', "
                                "'channel_name', 'digest', 'title', 'title_img_key', "
                                "'update_time']\nTrue"));
    }

    // ---- Rows ----

    // The title is cut to 100 characters, then one character at a time with "..." until
    // it fits in two lines; a cut title always ends in "...", also when its first 100
    // characters fit; two characters stay whatever their height.
    void titleCut_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Short title" << 400 << false;
        QTest::newRow("250 characters") << QString(250, QLatin1Char('w')) << 300 << true;
        QTest::newRow("words") << QString("word ").repeated(50) << 300 << true;
        QTest::newRow("first 100 fit, wide") << QString("word ").repeated(30) << 2000 << true;
        QTest::newRow("two characters, narrow") << "WW" << 1 << false;
    }
    void titleCut() {
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(bool, cut);
        int height = 0;
        const QString shown = ChannelTopArticleListViewItem::cutTitle(
            title, st::topArticleItemTitleFont, width, &height);
        QVERIFY(shown.size() <= 103);
        if (!cut) {
            QCOMPARE(shown, title);
            return;
        }
        QVERIFY2(shown.endsWith("..."), qPrintable(shown));
        QVERIFY(height <= 2 * st::topArticleItemTitleFont->height);
        // One character more would not fit: the cut is the longest that does.
        if (shown.size() < 103) {
            const QString longer = title.left(shown.size() - 3 + 1) + "...";
            Text text(width);
            text.setText(st::topArticleItemTitleFont, longer, _textPlainOptions);
            QVERIFY(text.countHeight(width) > 2 * st::topArticleItemTitleFont->height);
        }
    }

    // A click opens the article only inside the article box and only on an article row.
    void click_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("opens");
        const int width = 800;
        const int left = (width - int(st::topArticleBoxWidth)) / 2;
        QTest::newRow("inside") << 0 << left + 5 << true;
        QTest::newRow("on the left edge") << 0 << left << false;
        QTest::newRow("left margin") << 0 << left - 10 << false;
        QTest::newRow("right margin") << 0 << width - 3 << false;
        QTest::newRow("end row") << 1 << width / 2 << false;
    }
    void click() {
        QFETCH(int, row);
        QFETCH(int, x);
        QFETCH(bool, opens);
        World world;
        ChannelTopArticleListView list(nullptr);
        list.resize(800 + 10, 600); // the scroll bar takes its part of the width
        list.show();
        list.init();
        list.parseItemFromArticleString(
            TestSupport::j("[{'article_id':'a1','channel_inner_id':'news'}]"));
        ListView *view = list.listView();
        ListViewRow *r = view->rowByIndex(row);
        QVERIFY(r);
        const int rowWidth = r->width();
        const int mapped = x * rowWidth / 800;
        QEvent enter(QEvent::Enter); // the list tracks the mouse from here on
        QCoreApplication::sendEvent(view->inner(), &enter);
        QMouseEvent move(QEvent::MouseMove, QPoint(mapped, r->y() + 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->inner(), &move);
        QCOMPARE(view->mousePos().x(), mapped);
        list.mouseEventItemIndex(view, row, ListViewDelegate::MousePress);
        list.mouseEventItemIndex(view, row, ListViewDelegate::MouseClick);
        Qt::CursorShape shape = Qt::ArrowCursor;
        list.decorateCursorByItemIndex(view, row, ListViewDelegate::MouseHover, shape);
        QCOMPARE(shape, opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const QStringList calls = world.log.calls();
        QCOMPARE(calls.size(), opens ? 1 : 0);
        if (opens) QVERIFY(calls.first().startsWith("content.openChannelArticelUrl news a1 [{"));
    }

    // The end row shows "No result" once there is an article.
    void endRowText() {
        const QString endText = lang(lng_top_article_no_result);
        QCOMPARE(endText, QStringLiteral("No result"));
        World world;
        ChannelTopArticleListView list(nullptr);
        list.init();
        QCOMPARE(list.listViewCount(list.listView()), 0);
        list.parseItemFromArticleString(TestSupport::j("[{'article_id':'a1'}]"));
        QCOMPARE(list.listViewCount(list.listView()), 2);
    }

    // ---- Placement ----

    void defaultPlacement_data() {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QRect>("expected");
        const QSize size(int(st::topArticleBoxWidth) + convertScale(180),
                         int(st::topArticleBoxMinHeight) + convertScale(400));
        QTest::newRow("large") << QRect(0, 0, 1920, 1080)
                               << QRect((1920 - size.width()) / 2, (1080 - size.height()) / 2,
                                        size.width(), size.height());
        QTest::newRow("small") << QRect(0, 0, 640, 480)
                               << QRect(convertScale(40) / 2, convertScale(40) / 2,
                                        640 - convertScale(40), 480 - convertScale(40));
        // The screen's origin is kept (a second screen to the right).
        QTest::newRow("second screen")
            << QRect(1920, 0, 1280, 1024)
            << QRect(1920 + (1280 - size.width()) / 2, (1024 - size.height()) / 2, size.width(),
                     size.height());
    }
    void defaultPlacement() {
        QFETCH(QRect, desktop);
        QFETCH(QRect, expected);
        const QSize size = ChannelTopArticleBox::defaultSize();
        QCOMPARE(FlexWindowPlacement::defaultRect(desktop, size.width(), size.height(),
                                                  convertScale(40)),
                 expected);
    }

    // A saved rectangle off every screen comes back on the one it overlaps most.
    void savedPlacementIsClamped_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside") << QRect(100, 100, 700, 500) << QRect(100, 100, 700, 500);
        QTest::newRow("partly on the second screen")
            << QRect(3000, 100, 700, 500) << QRect(1920 + 1280 - 700, 100, 700, 500);
        QTest::newRow("off every screen: the first")
            << QRect(5000, 100, 700, 500) << QRect(1920 - 700, 100, 700, 500);
        QTest::newRow("larger than the screen")
            << QRect(-50, -50, 3000, 3000) << QRect(0, 0, 1920, 1080);
    }
    void savedPlacementIsClamped() {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        const QList<QRect> areas{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(FlexWindowPlacement::clampToAreas(saved, areas), expected);
    }

    // A separate window lies on the screen with its frame: centred over its owner, or where
    // it was left, moved (and on a screen too small, cut) until the frame is inside the
    // area. The result is the frame's top-left and the window's own size.
    void windowFitsWithItsFrame_data() {
        QTest::addColumn<QPoint>("at"); // (-1, -1): none, centred over the owner
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QPoint none(-1, -1);
        const QRect screen(0, 0, 1280, 1024);
        // 1000 x 800 in a frame of 2 + 2 wide and 24 + 4 high: 1004 x 828 on the screen.
        QTest::newRow("over the owner") << none << screen << QRect(138, 71, 1000, 800);
        QTest::newRow("left low: moved up by the frame's height")
            << QPoint(0, 219) << screen << QRect(0, 1024 - 828, 1000, 800);
        QTest::newRow("left off the right")
            << QPoint(900, 10) << screen << QRect(1280 - 1004, 10, 1000, 800);
        QTest::newRow("a screen lower than the window: cut to it")
            << none << QRect(0, 0, 1366, 768) << QRect(138, 0, 1000, 768 - 28);
        QTest::newRow("a second screen below")
            << QPoint(100, 1900) << QRect(0, 1024, 1280, 1024) << QRect(100, 2048 - 828, 1000, 800);
    }
    void windowFitsWithItsFrame() {
        QFETCH(QPoint, at);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        const QRect owner(140, 175, 1000, 620); // the main window's frame
        const QMargins frame(2, 24, 2, 4);
        const QRect fitted = FlexWindowPlacement::fitWindow(
            QSize(1000, 800), frame, owner,
            at == QPoint(-1, -1) ? std::nullopt : std::optional<QPoint>(at), {area});
        QCOMPARE(fitted, expected);
        QVERIFY(area.contains(QRect(fitted.topLeft(), fitted.size().grownBy(frame))));
    }

    // The flags: a state change records maximised, a close after a move the rectangle.
    void savedFlags() {
        TFlexWindowPos saved;
        saved = FlexWindowPlacement::withState(saved, Qt::WindowMaximized);
        QVERIFY(saved.max && !saved.init);
        saved = FlexWindowPlacement::withState(saved, Qt::WindowFullScreen);
        QVERIFY(saved.max);
        saved = FlexWindowPlacement::withState(saved, Qt::WindowNoState);
        QVERIFY(!saved.max);
        saved.x = 10, saved.y = 20, saved.w = 300, saved.h = 400;
        TFlexWindowPos same = FlexWindowPlacement::atClose(saved, QRect(10, 20, 300, 400));
        QVERIFY(!same.init); // not moved: nothing to write
        TFlexWindowPos moved = FlexWindowPlacement::atClose(saved, QRect(11, 20, 300, 400));
        QVERIFY(moved.init);
        QCOMPARE(QRect(moved.x, moved.y, moved.w, moved.h), QRect(11, 20, 300, 400));

        // Put back where it was, a window that is not moved again keeps the placement (its
        // size is its own, not its frame's, so nothing grows from one opening to the next).
        moved.max = true;
        QWidget window;
        QVERIFY(FlexWindowPlacement::restore(&window, moved, 700, 500));
        QCOMPARE(FlexWindowPlacement::placedRect(&window), QRect(11, 20, 300, 400));
        const TFlexWindowPos again =
            FlexWindowPlacement::atClose(moved, FlexWindowPlacement::placedRect(&window));
        QCOMPARE(QRect(again.x, again.y, again.w, again.h), QRect(11, 20, 300, 400));
        QVERIFY(again.init && again.max);
    }

    // The window: hidden list while security mode is off; the saved maximised flag opens
    // it maximised; its first request goes out at once.
    void window() {
        World world;
        const bool secure = cSecurityMode();
        cSetSecurityMode(false);
        TFlexWindowPos saved;
        saved.max = true;
        cSetTopArticleWindowPos(saved);
        {
            ChannelTopArticleBox box(0);
            QVERIFY(box.windowState() & Qt::WindowMaximized);
            QVERIFY(box.list()->isHidden());
            QCOMPARE(box.windowTitle(), QStringLiteral("Top Article"));
            QCOMPARE(world.pages(), QStringList{"1/60"});
            cSetSecurityMode(true);
            box.onSecurityModeChange();
            QVERIFY(!box.list()->isHidden());
        }
        cSetSecurityMode(secure);
    }
};

QTEST_MAIN(TestTopArticles)
#include "tst_toparticles.moc"
