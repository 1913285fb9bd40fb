// The chat-list column on an X server of the test's own (main_dialogsgallery --column): a right
// click on a person's row opens the menu whose entries show, top to bottom, inked as wide as
// their texts ("Sticky on top", "Delete session", "View user profile", "Search messages"); a
// file dragged from a second program (main_dragsource) by the X drag-and-drop protocol and held
// on a chat's row for more than a second opens that chat, and the drop hands the file's URL on;
// the same drag carrying the message list's forward format is taken by nothing (messages are
// dragged only inside the program).
// Skipped when the X tools are not installed.

#include "lang/lang.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString program(const QString &name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// The span of the columns that hold ink (pixels far from the band's background, read at its
// right end) inside the band; -1 when none.
int inkWidth(const QImage &screen, const QRect &band) {
    const QColor bg = screen.pixelColor(band.right() - 2, band.center().y());
    int first = -1, last = -1;
    for (int x = band.left(); x <= band.right(); ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const QColor c = screen.pixelColor(x, y);
            const int d = qAbs(c.red() - bg.red()) + qAbs(c.green() - bg.green()) +
                          qAbs(c.blue() - bg.blue());
            if (d > 150) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? -1 : last - first + 1;
}

} // namespace

class XDialogsActionsTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    std::unique_ptr<WidgetTestEnv> _env;

    QImage shot(const QString &name) {
        QTest::qWait(400); // the frame (and the menu's fade) reaches the X server
        const QImage image = _x.screen();
        image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }
    // The centre of the row of a chat on the screen.
    QPoint rowCentre(const QString &peer) const {
        const QRect list = _x.geometry(QStringLiteral("list"));
        for (const QString &line : _x.lines()) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "row" && parts[2] == peer) {
                const int h = int(st::dlgHeight);
                return QPoint(list.center().x(), list.top() + parts[1].toInt() * h + h / 2);
            }
        }
        return QPoint(-1, -1);
    }
    bool pointer(const QString &action, const QPoint &at = QPoint()) {
        QStringList args{QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y())};
        if (!action.isEmpty()) args << action << QStringLiteral("1");
        return _x.xdotool(args);
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(QFile::exists(program("main_dialogsgallery")), "no gallery");
        QVERIFY2(QFile::exists(program("main_dragsource")), "no drag source");
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(program("main_dialogsgallery"), {QStringLiteral("--column")}),
                 qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.stop();
        _env.reset();
    }

    void contextMenu() {
        const QPoint row = rowCentre(QStringLiteral("u3"));
        QVERIFY(row.x() >= 0);
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QString::number(row.x()),
                        QString::number(row.y()), QStringLiteral("click"), QStringLiteral("3")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("geometry menu")),
                 qPrintable(_x.lines().join('\n')));
        // The entries are reported after the geometry, and can come later on a loaded machine.
        QVERIFY2(_x.waitForLine(QStringLiteral("menuitem 3 ")), qPrintable(_x.lines().join('\n')));
        const QRect menu = _x.geometry(QStringLiteral("menu"));
        // Away from the menu, so that no entry is highlighted.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")}));
        const QImage screen = shot(QStringLiteral("xdialogsactions_menu"));

        const QStringList expected{
            lang(lng_context_sticky_on_top), lang(lng_profile_delete_session),
            lang(lng_context_view_user_profile), lang(lng_profile_search_messages)};
        QStringList shown;
        for (const QString &line : _x.lines()) {
            if (line.startsWith("menuitem ")) shown << line.section(' ', 2);
        }
        QCOMPARE(shown, expected);

        // The entries' bands inside the shadow, each inked as wide as its text.
        const style::PopupMenu &st = st::defaultPopupMenu;
        const int itemHeight =
            int(st.itemPadding.top() + st.itemFont->height + st.itemPadding.bottom());
        int top = -1;
        // The body starts where the shadow ends: the first row of the menu's own background
        // below its top edge.
        const QColor body = screen.pixelColor(menu.center().x(), menu.bottom() - 20);
        for (int y = menu.top(); y < menu.center().y(); ++y) {
            if (screen.pixelColor(menu.center().x(), y) == body) {
                top = y;
                break;
            }
        }
        QVERIFY(top >= 0);
        // Left and right: inside the frame the shadow leaves (black without a compositor).
        int bodyLeft = menu.left(), bodyRight = menu.right();
        const int middle = menu.center().y();
        while (bodyLeft < menu.center().x() && screen.pixelColor(bodyLeft, middle) != body) {
            ++bodyLeft;
        }
        while (bodyRight > menu.center().x() && screen.pixelColor(bodyRight, middle) != body) {
            --bodyRight;
        }
        top += int(st.skip);
        for (int i = 0; i < expected.size(); ++i) {
            const QRect band(bodyLeft, top + i * itemHeight, bodyRight - bodyLeft + 1, itemHeight);
            const int ink = inkWidth(screen, band);
            const int text = st.itemFont->width(expected[i]);
            QVERIFY2(
                qAbs(ink - text) <= 3,
                qPrintable(QStringLiteral("entry %1: ink %2, text %3").arg(i).arg(ink).arg(text)));
        }
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTest::qWait(500);
    }

    void dropFromAnotherProgram_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("a file") << QString();
        QTest::newRow("messages") << QStringLiteral("application/x-tessaly-forward-selected");
    }
    void dropFromAnotherProgram() {
        QFETCH(QString, format);
        const QPoint row = rowCentre(QStringLiteral("u3"));
        QVERIFY(row.x() >= 0);
        QProcess source;
        source.setProcessEnvironment(_x.environment());
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("/tmp/tessaly-report.pdf"), QStringLiteral("600"),
                         QStringLiteral("100")};
        if (!format.isEmpty()) args << format;
        source.start(program("main_dragsource"), args);
        QVERIFY(source.waitForStarted());
        QString lines;
        while (!lines.contains("ready") && source.waitForReadyRead(5000)) {
            lines += QString::fromUtf8(source.readAll());
        }
        QVERIFY2(lines.contains("ready"), qPrintable(lines));
        const QStringList g = lines.section("geometry source ", 1).section('\n', 0, 0).split(' ');
        QCOMPARE(g.size(), 4);
        const QPoint from(g[0].toInt() + g[2].toInt() / 2, g[1].toInt() + g[3].toInt() / 2);

        QVERIFY(pointer(QStringLiteral("mousedown"), from));
        // The drag goes to the row's height beside the column, then along the row into it in
        // steps, so that the only row it rests on is the target's; there it rests for more
        // than a second.
        const QPoint beside(500, row.y());
        for (int i = 1; i <= 5; ++i) {
            QTest::qWait(50);
            QVERIFY(pointer(QString(), from + (beside - from) * i / 5));
        }
        for (int i = 1; i <= 5; ++i) {
            QTest::qWait(50);
            QVERIFY(pointer(QString(), beside + (row - beside) * i / 5));
        }
        if (!format.isEmpty()) {
            // Not taken: the held drag opens nothing, the drop hands nothing on.
            QVERIFY(!_x.waitForLine(QStringLiteral("chosen"), 2000));
            QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
            QVERIFY(!_x.waitForLine(QStringLiteral("dropped"), 1500));
            QVERIFY(!_x.waitForLine(QStringLiteral("forwardLayer"), 100));
            source.terminate();
            source.waitForFinished(5000);
            return;
        }
        // The row opens after the drag rests on it for a second; a loaded machine can take
        // longer to deliver the pointer's steps.
        const bool chosen = _x.waitForLine(QStringLiteral("chosen u3"));
        if (!chosen) {
            shot(QStringLiteral("xdialogsactions_drag"));
            source.waitForReadyRead(500);
            lines += QString::fromUtf8(source.readAll());
        }
        QVERIFY2(chosen, qPrintable(_x.lines().join('\n') + "\nsource:\n" + lines));
        QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("dropped u3 file:///tmp/tessaly-report.pdf")),
                 qPrintable(_x.lines().join('\n')));
        source.terminate();
        source.waitForFinished(5000);
    }
};

QTEST_MAIN(XDialogsActionsTest)
#include "tst_xdialogsactions.moc"
