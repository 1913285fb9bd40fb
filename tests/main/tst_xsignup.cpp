// The sign-up data step as the program paints it, on an X server of the test's own
// (main_introgallery --signup, with the program's own media loaded as the program loads them
// at start: without them the sprite sheet and the icons are empty and paint nothing): the
// photo placeholder (the sprite cell stretched over the photo square, an outlined box), the
// two avatars with their check icons (one chosen, one not) and the red marks of the required
// inputs. The picture is taken of the whole screen with import. Skipped when the X tools are
// not installed.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString gallery() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/main_introgallery");
}

bool near(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 &&
           qAbs(a.blue() - b.blue()) <= 8;
}

// The pixels of `area` that are not the background.
int painted(const QImage &screen, const QRect &area, const QColor &background) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += !near(screen.pixelColor(x, y), background);
    return count;
}

} // namespace

class XSignupTest : public QObject {
    Q_OBJECT

    XServerSession _x;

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
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("--signup")}, 60000),
                 qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void dataStepPainted() {
        const QRect photo = _x.geometry(QStringLiteral("photo"));
        const QRect choice = _x.geometry(QStringLiteral("choice"));
        const QRect next = _x.geometry(QStringLiteral("next"));
        QVERIFY(photo.isValid() && choice.isValid() && next.isValid());
        // Off the step's controls, so that nothing is hovered.
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("1000")}));
        const QImage screen = shot(QStringLiteral("xsignup_datastep"));
        const QColor background = screen.pixelColor(photo.left() - 40, photo.center().y());

        // The photo placeholder: a round picture inviting to add a photo, filling most of its
        // square (a circle covers more than three quarters of it) and leaving its corners.
        QVERIFY2(painted(screen, photo, background) > photo.width() * photo.height() / 2,
                 "no photo placeholder");
        QVERIFY2(painted(screen, QRect(photo.topLeft(), QSize(4, 4)), background) < 4,
                 "the placeholder fills its square's corner");

        // Each avatar has its icon under it; the chosen one (male, at first) differs from the
        // other.
        const int half = choice.width() / 2;
        const int iconTop = choice.top() + choice.height() * 2 / 3;
        const QRect maleIcon(choice.left(), iconTop, half - 4, choice.bottom() - iconTop + 1);
        const QRect femaleIcon = maleIcon.translated(half, 0);
        const int male = painted(screen, maleIcon, background);
        const int female = painted(screen, femaleIcon, background);
        QVERIFY2(male > 20 && female > 20,
                 qPrintable(QStringLiteral("icons %1 %2").arg(male).arg(female)));
        int differ = 0;
        for (int y = 0; y < maleIcon.height(); ++y)
            for (int x = 0; x < maleIcon.width(); ++x)
                differ += !near(screen.pixelColor(maleIcon.topLeft() + QPoint(x, y)),
                                screen.pixelColor(femaleIcon.topLeft() + QPoint(x, y)));
        QVERIFY2(differ > 10, "the chosen and the other icon look alike");
        // The avatars themselves.
        QVERIFY(painted(screen, QRect(choice.left(), choice.top(), half - 4, choice.height() / 2),
                        background) > 100);

        // Three red marks left of the inputs, between the photo and the button.
        int red = 0;
        for (int y = photo.bottom(); y < next.top(); ++y)
            for (int x = next.left() - 30; x < next.left(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY2(red > 15, qPrintable(QString::number(red)));
    }
};

QTEST_MAIN(XSignupTest)
#include "tst_xsignup.moc"
