// The pinned bar gallery (chat_pinnergallery) on an X server of the test's own: ImageMagick
// reads the bar's white background and the accent line's colour from a shot of the screen, and
// the chevron's white pixels stand where the toggle's state puts them before and after a real
// click on the toggle. The shots land in the test output folder. Skipped when the X tools are
// missing.

#include "support/MagickPixel.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class XPinnerTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    QTemporaryDir _account;
    QString _gallery;

    QString lastLine(const QString &prefix) const {
        return _x.lineStarting(prefix + QLatin1Char(' ')).mid(prefix.size() + 1);
    }
    bool askState() {
        return _x.tell(QStringLiteral("state")) && _x.waitForLine(QStringLiteral("state done"));
    }
    // A shot of the whole screen (ImageMagick's import) saved for ImageMagick; its path.
    QString shot(const QString &name) const {
        const QString path = testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage screen = _x.screen();
        return (!screen.isNull() && screen.save(path)) ? path : QString();
    }
    static bool white(const QString &file, int x, int y) {
        const std::optional<QColor> c = magickPixel(file, x, y);
        return c && c->red() > 215 && c->green() > 215 && c->blue() > 215;
    }

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                         QStringLiteral("import"), QStringLiteral("convert")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        _gallery = QCoreApplication::applicationDirPath() + QStringLiteral("/chat_pinnergallery");
        QVERIFY2(QFile::exists(_gallery), qPrintable(_gallery));
        QVERIFY(_account.isValid());
        QVERIFY2(_x.startServer(QStringLiteral("800x600x24")), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void barAndToggle() {
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QTest::qWait(300);
        QVERIFY(askState());
        QCOMPARE(lastLine(QStringLiteral("title")), QStringLiteral("Annie @ you"));
        QCOMPARE(lastLine(QStringLiteral("toggled")), QStringLiteral("1"));
        const QRect bar = _x.geometry(QStringLiteral("bar"));
        const QRect accent = _x.geometry(QStringLiteral("accent"));
        const QRect toggle = _x.geometry(QStringLiteral("toggle"));
        QVERIFY(bar.isValid() && accent.isValid() && toggle.isValid());
        QCOMPARE(toggle.size(), QSize(50, 7));

        const QString before = shot(QStringLiteral("xpinner_collapsed"));
        QVERIFY(!before.isEmpty());
        // The background right of the accent line, under the close cross's row.
        QVERIFY(white(before, accent.right() + 4, bar.bottom() - 3));
        QVERIFY(white(before, bar.left() + 5, bar.top() + 5));
        const std::optional<QColor> line =
            magickPixel(before, accent.left() + 1, accent.top() + accent.height() / 2);
        QVERIFY(line);
        QCOMPARE(*line, QColor(102, 102, 102));
        // Collapsed: the chevron points down, its tip at (25, 5), its ends at (20, 3) and
        // (30, 3).
        QVERIFY(white(before, toggle.x() + 25, toggle.y() + 5));
        QVERIFY(white(before, toggle.x() + 21, toggle.y() + 3));
        QVERIFY(!white(before, toggle.x() + 25, toggle.y() + 1));
        QVERIFY(!white(before, toggle.x() + 40, toggle.y() + 3));

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(toggle.center().x()),
                            QString::number(toggle.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(askState());
        QCOMPARE(lastLine(QStringLiteral("toggled")), QStringLiteral("0"));
        const QRect expandedToggle = _x.geometry(QStringLiteral("toggle"));
        QVERIFY(_x.geometry(QStringLiteral("bar")).height() > bar.height());
        const QString after = shot(QStringLiteral("xpinner_expanded"));
        QVERIFY(!after.isEmpty());
        // Expanded: the chevron points up, its tip at (25, 3).
        QVERIFY(white(after, expandedToggle.x() + 25, expandedToggle.y() + 3));
        QVERIFY(white(after, expandedToggle.x() + 21, expandedToggle.y() + 5));
        QVERIFY(!white(after, expandedToggle.x() + 25, expandedToggle.y() + 6));

        QVERIFY(_x.tell(QStringLiteral("quit")));
        QTest::qWait(300);
    }
};

QTEST_MAIN(XPinnerTest)
#include "tst_xpinner.moc"
