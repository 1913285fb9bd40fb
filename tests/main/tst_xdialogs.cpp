// The chat list on an X server of the test's own (main_dialogsgallery): two Downs typed
// through the server move the highlight from the first chat to the third, whose band alone
// then shows the highlight colour on the screen; the pointer moved onto the first band takes
// it there; Return chooses that chat. Skipped when the X tools are not installed.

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

// The bands (row indexes) whose pixels at x show `colour`, reading one pixel per row a few
// pixels under its top (above the name's text line).
QList<int> bandsOf(const QImage &screen, const QRect &list, int rows, const QColor &colour) {
    const int h = int(st::dlgHeight);
    QList<int> out;
    for (int i = 0; i < rows; ++i) {
        bool all = true;
        for (const int dy : {3, h / 2, h - 3}) {
            for (const int x :
                 {list.left() + 2, list.left() + list.width() / 2, list.right() - 20}) {
                if (screen.pixelColor(x, list.top() + i * h + dy) != colour) all = false;
            }
        }
        if (all) out << i;
    }
    return out;
}

} // namespace

class XDialogsTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    std::unique_ptr<WidgetTestEnv> _env;

    QImage shot(const QString &name) {
        QTest::qWait(300); // the frame reaches the X server
        const QImage image = _x.screen();
        image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(QFile::exists(gallery()), qPrintable(gallery()));
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery(), {}), qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.stop();
        _env.reset();
    }

    void keysAndPointer() {
        const QRect list = _x.geometry(QStringLiteral("list"));
        const QRect header = _x.geometry(QStringLiteral("header"));
        QVERIFY(list.isValid() && header.isValid());
        const int h = int(st::dlgHeight);
        const int rows = list.height() / h;
        QCOMPARE(rows, 6);
        const QColor hover = st::dlgHoverBG->color;
        const QColor plain = st::dlgBG->color;

        // The pointer rests off the column (the screen's middle): the list keeps the
        // highlight on its first chat, as the stored chat list left it.
        QVERIFY(!QRect(QPoint(0, 0), header.bottomRight() + QPoint(0, list.height()))
                     .contains(512, 384));
        QImage screen = shot(QStringLiteral("xdialogs_start"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({0}));

        QVERIFY(
            _x.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down")}));
        screen = shot(QStringLiteral("xdialogs_down_down"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({2}));
        QCOMPARE(bandsOf(screen, list, rows, plain), QList<int>({0, 1, 3, 4, 5}));

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(list.center().x()),
                            QString::number(list.top() + h / 2)}));
        screen = shot(QStringLiteral("xdialogs_pointer"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({0}));
        QCOMPARE(bandsOf(screen, list, rows, plain), QList<int>({1, 2, 3, 4, 5}));

        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("chosen u100")), qPrintable(_x.lines().join('\n')));
    }
};

QTEST_MAIN(XDialogsTest)
#include "tst_xdialogs.moc"
