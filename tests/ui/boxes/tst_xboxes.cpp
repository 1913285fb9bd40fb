// The confirmation box on the real main window's layer, on an X server of the test's own, its
// fade stepped by the test (ui_boxes_gallery --stepped): half-way the screen shows the
// half-transparent picture over the dimming with no button pixel in its final colour, at the
// end the box and its buttons as they are; the X server's Escape closes it and, once faded
// out, the window shows without it. Skipped when the X tools are not installed.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// The confirm button's text colour (st::defaultBoxButton).
const QColor kButtonText(47, 159, 234);

// Pixels of the rectangle within `tolerance` of the colour on every channel.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color, int tolerance) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) <= tolerance &&
                qAbs(c.green() - color.green()) <= tolerance &&
                qAbs(c.blue() - color.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class XBoxesTest : public QObject {
    Q_OBJECT

    XServerSession _x;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
    }

    void confirmationFades() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/ui_boxes_gallery");
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("confirm"), QStringLiteral("--stepped")}),
                 qPrintable(_x.error()));
        const QRect box = _x.geometry(QStringLiteral("box"));
        const QRect button = _x.geometry(QStringLiteral("button"));
        const QRect window = _x.geometry(QStringLiteral("window"));
        QCOMPARE(box.size(), QSize(320, box.height()));
        QVERIFY(window.contains(box));
        // A point of the box's white background and one of the window beside the box.
        const QPoint inBox = box.topLeft() + QPoint(8, 8);
        const QPoint beside(window.left() + 20, window.bottom() - 20);
        const QImage before = shot(QStringLiteral("xboxes_start"));

        // Half-way: the picture half-transparent over the dimming, no button in its colours.
        step(100);
        QImage screen = shot(QStringLiteral("xboxes_100ms"));
        const int half = screen.pixelColor(inBox).red();
        QVERIFY2(half > 150 && half < 250, qPrintable(QString::number(half)));
        QCOMPARE(pixelsNear(screen, button, kButtonText, 6), 0);
        QVERIFY(screen.pixelColor(beside) != before.pixelColor(beside));

        // Done: the box white, its buttons in their colours.
        step(200);
        screen = shot(QStringLiteral("xboxes_300ms"));
        QCOMPARE(screen.pixelColor(inBox), QColor(Qt::white));
        QVERIFY(pixelsNear(screen, button, kButtonText, 6) > 10);

        // Escape closes it; after the fade-out the window is as it was, without the box.
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()),
                            QString::number(box.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("closed")), qPrintable(_x.lines().join('\n')));
        step(300);
        QVERIFY2(_x.waitForLine(QStringLiteral("destroyed")), qPrintable(_x.lines().join('\n')));
        QTest::qWait(150);
        screen = shot(QStringLiteral("xboxes_closed"));
        QCOMPARE(screen.pixelColor(beside), before.pixelColor(beside));
        QCOMPARE(screen.pixelColor(box.center()), before.pixelColor(box.center()));
        QCOMPARE(pixelsNear(screen, button, kButtonText, 6), 0);
    }

private:
    void step(int ms) {
        QVERIFY(_x.tell(QStringLiteral("step %1").arg(ms)));
        QVERIFY2(_x.waitForLine(QStringLiteral("stepped %1").arg(ms)),
                 qPrintable(_x.lines().join('\n')));
        // The frame reaches the X server before the picture is taken.
        QTest::qWait(150);
    }

    QImage shot(const QString &name) {
        const QImage image = _x.screen();
        image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }
};

QTEST_GUILESS_MAIN(XBoxesTest)
#include "tst_xboxes.moc"
