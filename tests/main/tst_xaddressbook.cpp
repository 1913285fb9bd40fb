// The address book on an X server of the test's own (main_dialogsgallery --address --spread):
// the pointer over the "Load more" row of Sales gives that row alone the "Load more" colour on
// the screen; a click turns it into "Loading" (other text pixels, no highlight under the
// pointer) until the next page arrives and "Load more" is back. Skipped when the X tools are
// not installed.

#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString gallery() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/main_dialogsgallery");
}

// The pixels of `colour` inside the rectangle.
int pixelsOf(const QImage &screen, const QRect &area, const QColor &colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (screen.pixelColor(x, y) == colour) ++count;
        }
    }
    return count;
}

} // namespace

class XAddressBookTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    std::unique_ptr<WidgetTestEnv> _env;

    QImage shot(const QString &name) {
        QTest::qWait(300); // the frame reaches the X server
        const QImage image = _x.screen();
        image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // The top of the tips row of Sales in the rows' area from the latest report, and its text.
    QPair<QString, int> tips() const {
        QPair<QString, int> out(QString(), -1);
        for (const QString &line : _x.lines()) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "tips" && parts[1] == "1")
                out = qMakePair(parts[2], parts[3].toInt());
        }
        return out;
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(QFile::exists(gallery()), qPrintable(gallery()));
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(
            _x.startProgram(gallery(), {QStringLiteral("--address"), QStringLiteral("--spread")}),
            qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.stop();
        _env.reset();
    }

    void hoverAndLoadMore() {
        const QRect list = _x.geometry(QStringLiteral("list"));
        QVERIFY(list.isValid());
        const int h = int(st::publicPeerBoxPeerHeight);
        const QPair<QString, int> before = tips();
        QCOMPARE(before.first, QStringLiteral("Load_more"));
        QVERIFY(before.second >= 0 && before.second + h <= list.height());
        const QRect band(list.left(), list.top() + before.second, list.width(), h);
        const QColor over = st::contactsBgOver->color;

        QVERIFY(!list.contains(512, 384));
        QImage screen = shot(QStringLiteral("xaddressbook_start"));
        QCOMPARE(pixelsOf(screen, list, over), 0);

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(band.center().x()),
                            QString::number(band.center().y())}));
        screen = shot(QStringLiteral("xaddressbook_hover"));
        // The band's fill (from its second line down) is the "Load more" colour, and no pixel
        // outside it is.
        QCOMPARE(screen.pixelColor(band.left() + 2, band.top() + h / 2), over);
        QCOMPARE(screen.pixelColor(band.right() - 2, band.bottom() - 1), over);
        QCOMPARE(pixelsOf(screen, list, over), pixelsOf(screen, band, over));
        const QImage loadMore = screen.copy(band);

        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("tips 1 Loading")),
                 qPrintable(_x.lines().join('\n')));
        screen = shot(QStringLiteral("xaddressbook_loading"));
        const QImage loading = screen.copy(band);
        QVERIFY(loading != loadMore);
        // "Loading" is no button: no highlight under the pointer.
        QCOMPARE(pixelsOf(screen, list, over), 0);

        // The next page arrives: "Load more" again, further down (300 more people above it).
        QVERIFY2(_x.waitForLine(QStringLiteral("tips 1 Load_more")),
                 qPrintable(_x.lines().join('\n')));
    }
};

QTEST_MAIN(XAddressBookTest)
#include "tst_xaddressbook.moc"
