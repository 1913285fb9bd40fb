// The country chooser on the real main window, on an X server of the test's own
// (main_introgallery): a click on the country field opens it, "south k" typed through the X
// server leaves one row whose pixels on the screen are those of a list that shows South Korea
// +82 drawn here; "zz" shows "Country not found" as drawn here; "united", Down and Return choose
// the United Kingdom, which the country field then shows, and the chooser goes. Skipped when
// the X tools are not installed.

#include "main/intro/countries.h"
#include "main/intro/countryselectbox.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString gallery() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/main_introgallery");
}

// Pixels of the reference that differ on the screen at `origin` by more than a rounding in
// any channel. The box's shadow line under the search field covers the list's top line.
int differing(const QImage &screen, const QPoint &origin, const QImage &reference) {
    int count = 0;
    for (int y = int(st::lineWidth); y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QColor a = screen.pixelColor(origin + QPoint(x, y));
            const QColor b = reference.pixelColor(x, y);
            if (qAbs(a.red() - b.red()) > 2 || qAbs(a.green() - b.green()) > 2 ||
                qAbs(a.blue() - b.blue()) > 2) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class XCountrySelectTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    std::unique_ptr<WidgetTestEnv> _env;

    // What a list of the box's width shows for the query, drawn on this side.
    QImage reference(const QString &query, const QString &name) {
        CountrySelectInner list;
        list.resize(int(st::boxWidth), list.height());
        list.updateFilter(query);
        return saveShot(list.grab(), name);
    }

    bool type(const QString &text) {
        return _x.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    bool key(const QString &name) { return _x.xdotool({QStringLiteral("key"), name}); }

    QImage shot(const QString &name) {
        QTest::qWait(200); // the frame reaches the X server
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
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery(), {}), qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.stop();
        _env.reset();
    }

    void typedQueries() {
        const QRect country = _x.geometry(QStringLiteral("country"));
        QVERIFY(country.isValid());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(country.center().x()),
                            QString::number(country.center().y()), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("opened")), qPrintable(_x.lines().join('\n')));
        // The field showed China: it comes first.
        QVERIFY2(_x.waitForLine(QStringLiteral("shown 231 CN AF AL DZ AS")),
                 qPrintable(_x.lines().join('\n')));
        const QRect list = _x.geometry(QStringLiteral("list"));
        QCOMPARE(list.width(), int(st::boxWidth));
        // Off the list, so that the pointer selects nothing.
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("1000")}));

        QVERIFY(type(QStringLiteral("south k")));
        QVERIFY2(_x.waitForLine(QStringLiteral("shown 1 KR")), qPrintable(_x.lines().join('\n')));
        QImage screen = shot(QStringLiteral("xcountryselect_southk"));
        const QImage southKorea =
            reference(QStringLiteral("south k"), QStringLiteral("xcountryselect_ref_southk"));
        QCOMPARE(southKorea.height(), int(st::countriesSkip + st::countryRowHeight));
        QCOMPARE(differing(screen, list.topLeft(), southKorea), 0);
        // Below the one row the list is empty.
        const QColor white(Qt::white);
        for (int y = list.top() + southKorea.height() + 2; y < list.bottom() - 20; y += 7) {
            for (int x = list.left(); x < list.right() - 12; x += 5) {
                QCOMPARE(screen.pixelColor(x, y), white);
            }
        }

        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(type(QStringLiteral("zz")));
        QVERIFY2(_x.waitForLine(QStringLiteral("shown 0")), qPrintable(_x.lines().join('\n')));
        screen = shot(QStringLiteral("xcountryselect_notfound"));
        const QImage notFound =
            reference(QStringLiteral("zz"), QStringLiteral("xcountryselect_ref_notfound"));
        QCOMPARE(notFound.height(), int(st::noContactsHeight));
        QCOMPARE(differing(screen, list.topLeft(), notFound), 0);

        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(type(QStringLiteral("united")));
        QVERIFY2(_x.waitForLine(QStringLiteral("shown 2 AE GB")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY2(_x.waitForLine(QStringLiteral("chosen GB")), qPrintable(_x.lines().join('\n')));
        QVERIFY2(_x.waitForLine(QStringLiteral("country United Kingdom")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY2(_x.waitForLine(QStringLiteral("destroyed")), qPrintable(_x.lines().join('\n')));
        screen = shot(QStringLiteral("xcountryselect_chosen"));
        // The layer is gone: the field's white shows where the box's dimming was.
        QCOMPARE(screen.pixelColor(country.topLeft() + QPoint(3, 3)), white);
    }
};

QTEST_MAIN(XCountrySelectTest)
#include "tst_xcountryselect.moc"
