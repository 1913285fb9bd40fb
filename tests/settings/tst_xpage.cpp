// The settings page of the gallery on a real X server, read back from pictures of the screen
// taken with ImageMagick's import: every section header's text lies in its row where the
// layout put it (the grey of the headers below the row's top, none in the skip above the
// text), at 100 % and at 200 % scale; the pointer moved onto the photo with xdotool changes
// the photo square (the overlay fades in). Skipped when the X tools are missing.

#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// The gallery starts in a few seconds under the sanitizers, more on a loaded machine: a bound,
// not a measure.
constexpr int kSlowStartMs = 60000;

// The headers' grey (102, 102, 102), with room for the font's smoothing.
bool headerGrey(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return qAbs(r - g) < 12 && qAbs(g - b) < 12 && r < 200;
}

// How many header-grey pixels the rectangle holds.
int greyPixels(const QImage &screen, const QRect &area) {
    int count = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (headerGrey(screen.pixel(x, y))) ++count;
        }
    }
    return count;
}

} // namespace

class XPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    }

    void headersWhereLaidOut_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("100 %") << 1;
        QTest::newRow("200 %") << 2;
    }
    void headersWhereLaidOut() {
        QFETCH(int, scale);
        XServerSession x;
        QVERIFY2(x.startServer(scale == 1 ? QStringLiteral("1280x1024x24")
                                          : QStringLiteral("2560x2048x24")),
                 qPrintable(x.error()));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/settings_gallery");
        QStringList args;
        if (scale == 2) args << QStringLiteral("--scale") << QStringLiteral("200");
        QVERIFY2(x.startProgram(gallery, args, kSlowStartMs), qPrintable(x.lines().join('\n')));
        const int column = x.lineStarting(QStringLiteral("column ")).mid(7).toInt() * scale;
        QStringList seen;
        QList<int> tops;
        for (const QString &line : x.lines()) {
            if (!line.startsWith(QStringLiteral("header "))) continue;
            const QString rest = line.mid(7);
            tops << rest.section(' ', 0, 0).toInt() * scale;
            seen << rest.section(' ', 1);
        }
        QCOMPARE(seen, (QStringList{"Contact info", "Cloud storage", "Security", "Privacy",
                                    "Password saved expiration", "Language", "Chat options"}));
        QTest::qWait(300);
        const QImage screen = x.screen();
        QVERIFY(!screen.isNull());
        int checked = 0;
        for (int i = 0; i < tops.size(); ++i) {
            const int top = tops[i];
            if (top + 50 * scale > screen.height()) continue; // below the window's bottom
            const QRect text(column, top + 20 * scale, 150 * scale, 30 * scale);
            const QRect skip(column, top + 2 * scale, 150 * scale, 16 * scale);
            QVERIFY2(greyPixels(screen, text) > 20 * scale * scale, qPrintable(seen[i]));
            QVERIFY2(greyPixels(screen, skip) == 0, qPrintable(seen[i]));
            ++checked;
        }
        QVERIFY(checked >= 3);
        screen.save(QStringLiteral("xpage_%1.png").arg(scale * 100));
    }

    void hoverFadesTheOverlayIn() {
        XServerSession x;
        QVERIFY2(x.startServer(QStringLiteral("1280x1024x24")), qPrintable(x.error()));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/settings_gallery");
        QVERIFY2(x.startProgram(gallery, {}, kSlowStartMs), qPrintable(x.lines().join('\n')));
        const QStringList parts = x.lineStarting(QStringLiteral("photo ")).split(' ');
        QCOMPARE(parts.size(), 5);
        const QRect photo(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
        QVERIFY(
            x.xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("1000")}));
        QTest::qWait(300);
        const QImage before = x.screen().copy(photo);
        QVERIFY(x.xdotool({QStringLiteral("mousemove"), QString::number(photo.center().x()),
                           QString::number(photo.center().y())}));
        // The fade takes a fifth of a second; the picture after it differs.
        QTest::qWait(600);
        const QImage after = x.screen().copy(photo);
        QVERIFY(!before.isNull() && !after.isNull());
        QVERIFY(before != after);
    }
};

QTEST_MAIN(XPageTest)
#include "tst_xpage.moc"
