// The popup menu on a real 1024 x 768 X screen (Xvfb on a free display, driven by xdotool,
// pictures by ImageMagick's import): a right click near the screen's bottom right corner opens
// the menu on the pointer's other side, to its left and above it, with its body wholly on the
// screen, where the picture of the screen shows it. Skipped when the X tools are not there.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

class XMenuEdgeTest : public QObject {
    Q_OBJECT

    XServerSession _x;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/ui_widgets_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        // The window reaches past the screen's bottom right: its menu area ends near both.
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("--at"), QStringLiteral("800"),
                                           QStringLiteral("560")}),
                 qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void turnsAtTheCorner() {
        const QRect area = _x.geometry(QStringLiteral("menuarea"));
        const QRect screen(0, 0, 1024, 768);
        const QPoint at(area.right() - 5, area.bottom() - 5);
        QVERIFY2(screen.contains(at), qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("menu shown")), qPrintable(_x.lines().join('\n')));
        const QRect body = _x.geometry(QStringLiteral("menubody"));
        QVERIFY(body.width() > 50 && body.height() > 50);
        // Opened at the pointer it would have run off on the right and at the bottom.
        QVERIFY(at.x() + body.width() > screen.right());
        QVERIFY(at.y() + body.height() > screen.bottom());
        QVERIFY2(screen.contains(body), qPrintable(_x.lines().join('\n')));
        QCOMPARE(body.x() + body.width(), at.x());
        QCOMPARE(body.y() + body.height(), at.y());

        // The screen shows the menu there: its rows' white ground along the body's right
        // column, and its texts inside.
        const QImage shot = _x.screen();
        shot.save(testOutputDir() + QStringLiteral("/xmenuedge.png"));
        int white = 0, dark = 0;
        for (int y = body.top() + 2; y < body.bottom() - 2; ++y) {
            if (shot.pixelColor(body.right() - 1, y) == QColor(Qt::white)) ++white;
        }
        for (int y = body.top(); y <= body.bottom(); ++y) {
            for (int x = body.left(); x <= body.right(); ++x) {
                if (shot.pixelColor(x, y).lightness() < 100) ++dark;
            }
        }
        QVERIFY2(white > body.height() * 3 / 4, qPrintable(QString::number(white)));
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(_x.waitForLine(QStringLiteral("menu gone")));
    }
};

QTEST_MAIN(XMenuEdgeTest)
#include "tst_xmenuedge.moc"
