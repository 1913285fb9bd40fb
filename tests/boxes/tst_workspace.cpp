// The workspace window over the session manager with its real IQ engine, fed with answers
// that protoc encodes from a text fixture: categories by ascending priority (ties in
// arrival order), mobile-only applications left out, the icon keys (MD5 by Python's
// hashlib), the refused answers and their log lines, security mode emptying and asking
// again (an answer that comes after it went off is dropped), the first category selected on
// the event loop, the column's and the list's rows, clicks and cursors, and the line the
// window logs when it goes.

#include "boxes/WorkspaceAppCategory.h"
#include "boxes/WorkspaceBox.h"
#include "core/settings.h"
#include "protocol/wire/botChannel.pb.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeLinkTargets.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/style/style_auto.h"

#include <QtTest/QtTest>

#include <memory>

using TestSupport::SentStanza;

namespace {

struct World {
    TestSupport::SessionFixture fixture;
    TestSupport::CallLog log;
    TestSupport::FakeMainContentTargets content{&log};
    TestSupport::ScopedMainContentTargets useContent{&content};
    bool secure = cSecurityMode();

    World() {
        fixture.clientState = 2;
        cSetSecurityMode(true);
        cSetWorkspaceWindowPos(TFlexWindowPos());
    }
    ~World() { cSetSecurityMode(secure); }

    QList<SentStanza> requests() const {
        QList<SentStanza> out;
        for (const SentStanza &s : fixture.iqs())
            if (s.element == QLatin1String("externalapplications")) out << s;
        return out;
    }
    // Answers the request with the protoc encoding of the text, as Base64.
    bool answer(const SentStanza &request, const QByteArray &text) {
        const QByteArray bytes = TestSupport::protocEncode("ExternalApplicationsResponse", text);
        return fixture.answerText(request, QString::fromLatin1(bytes.toBase64()));
    }
    bool answerFixture(const SentStanza &request) {
        return answer(request, TestSupport::readFixture("boxes/fixtures/workspace.txt"));
    }
};

QStringList names(WorkspaceAppCategory *column) {
    QStringList out;
    for (const quint64 id : column->order()) out << column->categoryDataByID(id)->name;
    return out;
}

QStringList apps(WorkspaceApp *list) {
    QStringList out;
    for (const quint64 id : list->order()) out << list->app(id)->name;
    return out;
}

QSharedPointer<CategoryData> category(quint64 id, quint64 priority, const QString &name) {
    auto c = QSharedPointer<CategoryData>::create();
    c->id = id;
    c->priority = priority;
    c->name = name;
    return c;
}

QSharedPointer<AppData> app(quint64 id, const QString &name, const QString &url) {
    auto a = QSharedPointer<AppData>::create();
    a->id = id;
    a->name = name;
    a->appurl = url;
    return a;
}

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> env;

private slots:
    void initTestCase() { env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }

    // The fixture's answer: 1, 3, 5, 5 in arrival order among the fives; the mobile
    // applications gone; the first category selected one loop turn later.
    void catalogue() {
        World world;
        WorkspaceBox box(QStringLiteral("Office Apps"));
        // The task bar names the window after the workspace.
        QCOMPARE(box.windowTitle(), QStringLiteral("Office Apps"));
        box.resize(800, 600);
        const QList<SentStanza> sent = world.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(int(sent.first().payload<wire::ExternalApplicationsRequest>().app_plt()),
                 int(wire::OSX));
        QVERIFY(!box.divider()->isHidden());
        QVERIFY(world.answerFixture(sent.first()));
        WorkspaceAppCategory *column = box.categories();
        QCOMPARE(names(column), (QStringList{"One", "Three", "Five first", "Five second"}));
        QCOMPARE(column->selected(), ~quint64(0));
        QVERIFY(box.apps()->isHidden());
        QTRY_COMPARE(column->selected(), quint64(10));
        QVERIFY(!box.apps()->isHidden());
        QCOMPARE(apps(box.apps()), (QStringList{"Calendar", "Directory"}));
        QCOMPARE(column->categoryDataByID(30)->apps.size(), 0);
        QVERIFY(box.pendingRequestId().isEmpty());

        // The second category's applications.
        column->setCategorySelect(30);
        QCOMPARE(apps(box.apps()), QStringList());
        column->setCategorySelect(50);
        QCOMPARE(apps(box.apps()), QStringList{"Mail"});
    }

    // Icon keys: the prefix, a second underscore, then the MD5 of the address in lowercase
    // hexadecimal as Python's hashlib gives it; one address, one key.
    void iconKeys() {
        World world;
        WorkspaceBox box(QStringLiteral("Workspace"));
        QVERIFY(world.answerFixture(world.requests().first()));
        const QSharedPointer<CategoryData> one = box.categories()->categoryDataByID(10);
        QVERIFY(one);
        QCOMPARE(one->apps.size(), 2);
        const TestSupport::PythonResult md5 = TestSupport::runPython(
            QStringLiteral("import hashlib,sys\n"
                           "print(hashlib.md5(sys.argv[1].encode()).hexdigest())"),
            {QStringLiteral("https://icons.example/cal.png")});
        QVERIFY2(md5.ok, qPrintable(md5.error));
        const QString expected =
            QStringLiteral("WorkspaceAppImgPrefix__") + QString::fromLatin1(md5.output.trimmed());
        QCOMPARE(one->apps[0]->iconKey, expected);
        QCOMPARE(one->apps[1]->iconKey, expected);
        QCOMPARE(WorkspaceBox::iconKey("https://icons.example/cal.png"), expected);
    }

    // Refused answers leave the content empty and log why; another id is ignored.
    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("no result")
            << QByteArray("externalAppTypeWithApps { id: 1 name: \"x\" priority: 1 }")
            << "request workspace failed !res.has_result()";
        QTest::newRow("code 7") << QByteArray("result { return_code: 7 description: \"no\" }")
                                << "request workspace failed. result:7";
    }
    void refused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        World world;
        WorkspaceBox box(QStringLiteral("Workspace"));
        TestSupport::LogCapture logs;
        QVERIFY(world.answer(world.requests().first(), text));
        QVERIFY2(logs.contains(line), qPrintable(logs.text()));
        QCOMPARE(box.categories()->categoryCount(), 0);
        QVERIFY(box.pendingRequestId().isEmpty());
    }

    void otherIdAndFailure() {
        World world;
        WorkspaceBox box(QStringLiteral("Workspace"));
        const QString pending = box.pendingRequestId();
        QVERIFY(!pending.isEmpty());
        box.onRequestWorkspaceFailed(QStringLiteral("other"));
        box.onRequestWorkspaceReceived(QStringLiteral("other"), QByteArray());
        QCOMPARE(box.pendingRequestId(), pending);
        QVERIFY(world.fixture.answerError(world.requests().first()));
        QVERIFY(box.pendingRequestId().isEmpty());
        QCOMPARE(box.categories()->categoryCount(), 0);
    }

    // Security mode off empties the column and hides the list and the divider; an answer
    // that arrives then is dropped; on again asks anew.
    void securityMode() {
        World world;
        WorkspaceBox box(QStringLiteral("Workspace"));
        QVERIFY(world.answerFixture(world.requests().first()));
        QTRY_VERIFY(!box.apps()->isHidden());
        QCOMPARE(box.categories()->categoryCount(), 4);

        cSetSecurityMode(false);
        box.onSecurityModeChange();
        QCOMPARE(box.categories()->categoryCount(), 0);
        QVERIFY(box.apps()->isHidden());
        QVERIFY(box.divider()->isHidden());
        QCOMPARE(world.requests().size(), 1);

        cSetSecurityMode(true);
        box.onSecurityModeChange();
        QCOMPARE(world.requests().size(), 2);
        QVERIFY(!box.divider()->isHidden());
        cSetSecurityMode(false);
        box.onSecurityModeChange();
        QVERIFY(world.answerFixture(world.requests().last()));
        QCOMPARE(box.categories()->categoryCount(), 0);
    }

    // ---- The column and the list on their own ----

    void columnOrder() {
        WorkspaceAppCategory column(nullptr);
        QSignalSpy selected(&column, &WorkspaceAppCategory::selectAppCategory);
        column.addAppCategoryData(category(1, 5, "a"));
        column.addAppCategoryData(category(2, 1, "b"));
        column.addAppCategoryData(category(3, 5, "c"));
        column.addAppCategoryData(category(4, 3, "d"));
        QCOMPARE(names(&column), (QStringList{"b", "d", "a", "c"}));
        // The largest priority stands last, not first (no sign slip).
        column.addAppCategoryData(category(5, ~quint64(0) - 1, "e"));
        QCOMPARE(names(&column).last(), QStringLiteral("e"));
        QCOMPARE(column.firstCategory(), quint64(2));
        column.setCategorySelect(~quint64(0));
        column.setCategorySelect(4);
        column.setCategorySelect(4);
        QCOMPARE(selected.size(), 1);
        emit column.reset();
        QCOMPARE(column.categoryCount(), 0);
        QCOMPARE(column.firstCategory(), ~quint64(0));
        QCOMPARE(column.selected(), ~quint64(0));
    }

    // A release on a row selects it; below the last row nothing changes; the cursor shows
    // the hand over rows only.
    void columnMouse() {
        WorkspaceAppCategory column(nullptr);
        column.resize(180, 400);
        column.show();
        column.addAppCategoryData(category(1, 1, "a"));
        column.addAppCategoryData(category(2, 2, "b"));
        const int row = int(st::workspaceCategoryItemHeight);
        QTest::mouseRelease(&column, Qt::LeftButton, Qt::NoModifier, QPoint(10, row + 5));
        QCOMPARE(column.selected(), quint64(2));
        QTest::mouseRelease(&column, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3 * row));
        QCOMPARE(column.selected(), quint64(2));
        const auto move = [&column](QPoint at) {
            QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&column, &e);
        };
        QEvent enter(QEvent::Enter); // the column tracks the mouse from here on
        QCoreApplication::sendEvent(&column, &enter);
        move(QPoint(10, 5));
        QCOMPARE(column.hovered(), quint64(1));
        QCOMPARE(column.cursor().shape(), Qt::PointingHandCursor);
        move(QPoint(10, 3 * row));
        QCOMPARE(column.hovered(), ~quint64(0));
        QCOMPARE(column.cursor().shape(), Qt::ArrowCursor);
    }

    // One row per application at its later place with the later record; "Open" opens the
    // address with the token asked for (the content gives it only to the service's own
    // application server); elsewhere in the row nothing happens.
    void listRows() {
        World world;
        WorkspaceApp list(nullptr);
        list.resize(600, 400);
        list.show();
        list.resetApps({app(1, "one", "https://a.example/1"), app(2, "two", "https://b.example"),
                        app(1, "one again", "https://other-host.example/x")});
        QCOMPARE(apps(&list), (QStringList{"two", "one again"}));
        ListView *view = list.listView();
        ListViewRow *row = view->rowByIndex(1);
        QVERIFY(row);
        const QRect open = list.openBox(row->width(), row->height());
        Qt::CursorShape shape = Qt::ArrowCursor;
        QTest::mouseMove(view->inner(), QPoint(10, row->y() + 5));
        list.decorateCursorByItemIndex(view, 1, ListViewDelegate::MouseHover, shape);
        QCOMPARE(shape, Qt::ArrowCursor);
        list.mouseEventItemIndex(view, 1, ListViewDelegate::MouseClick);
        QCOMPARE(world.log.calls(), QStringList());
        QTest::mouseMove(view->inner(), open.center() + QPoint(0, row->y()));
        list.decorateCursorByItemIndex(view, 1, ListViewDelegate::MouseHover, shape);
        QCOMPARE(shape, Qt::PointingHandCursor);
        list.mouseEventItemIndex(view, 1, ListViewDelegate::MousePress);
        list.mouseEventItemIndex(view, 1, ListViewDelegate::MouseClick);
        QCOMPARE(world.log.calls(),
                 QStringList{"content.openUrl [https://other-host.example/x] token=1"});
        list.clear();
        QCOMPARE(list.listViewCount(view), 0);
    }

    // The line the window logs when it goes, with the placement it saved.
    void closingLogsPlacement() {
        World world;
        TestSupport::LogCapture logs;
        {
            WorkspaceBox box(QStringLiteral("Workspace"));
            box.setGeometry(40, 50, 700, 500);
        }
        const TFlexWindowPos saved = cWorkspaceWindowPos();
        QVERIFY(saved.init);
        QVERIFY2(logs.contains(QStringLiteral("rect(%1, %2, %3, %4), init: 1, max:0")
                                   .arg(saved.x)
                                   .arg(saved.y)
                                   .arg(saved.w)
                                   .arg(saved.h)),
                 qPrintable(logs.text()));
    }
};

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
