// The bubble gallery on a real X server of the test's own (Xvfb on a free display): pictures of
// the whole screen taken by ImageMagick's import, whose pixels ImageMagick reads back: the
// incoming and outgoing bubble fills, the failed mark left of the outgoing bubble, the page
// between bubbles and the placeholder's bubble. The pointer is moved by xdotool through the
// server: over the text the gallery reports the text cursor, over the link and the sender's
// name the link cursor, and the next picture shows the hovered link underlined. Skipped when
// the X tools are missing.

#include "support/MagickPixel.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QColor pageColor() { return QColor(200, 210, 220); }
QColor failedColour() { return QColor(220, 20, 60); }

bool near(const QColor &a, const QColor &b, int slack = 40) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <=
           slack;
}

// Pixels of the rectangle in the link's colour.
int linkPixels(const QImage &shot, const QRect &rect, const QColor &link) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom() + 3; ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (near(QColor(shot.pixel(x, y)), link)) ++count;
        }
    }
    return count;
}

} // namespace

class XItemGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("import"),
                                         QStringLiteral("xdotool"), QStringLiteral("convert")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        style::startManager();
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/history_item_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("800x600x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, QStringList()), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void colours() {
        const QString shot = QDir(testOutputDir()).filePath(QStringLiteral("xitemgallery.png"));
        QVERIFY(!_x.run(QStringLiteral("import"),
                        {QStringLiteral("-window"), QStringLiteral("root"), shot})
                     .isNull());
        const auto pixel = [&shot](const QPoint &at) {
            const std::optional<QColor> colour = magickPixel(shot, at.x(), at.y());
            return colour ? *colour : QColor();
        };
        const auto leftMiddle = [](const QRect &r) { return QPoint(r.left() + 3, r.center().y()); };
        const QRect groupIn = _x.geometry(QStringLiteral("groupin"));
        const QRect textOut = _x.geometry(QStringLiteral("textout"));
        const QRect failed = _x.geometry(QStringLiteral("failed"));
        const QRect burn = _x.geometry(QStringLiteral("burn"));
        const QRect photo = _x.geometry(QStringLiteral("photo"));
        const QRect gap = _x.geometry(QStringLiteral("gap"));
        QVERIFY(groupIn.isValid() && textOut.isValid() && failed.isValid() && burn.isValid());
        QCOMPARE(pixel(leftMiddle(groupIn)), st::msgInBg->color);
        QCOMPARE(pixel(leftMiddle(textOut)), st::msgOutBg->color);
        QCOMPARE(pixel(failed.center()), failedColour());
        QVERIFY(failed.right() < textOut.left());
        QCOMPARE(pixel(gap.topLeft()), pageColor());
        QCOMPARE(pixel(leftMiddle(burn)), st::msgInBg->color);
        const QColor inPhoto = pixel(photo.center());
        QVERIFY(inPhoto.isValid() && inPhoto != pageColor() && inPhoto != st::msgInBg->color);
    }

    // The hover comes from the X server's pointer: the cursor the gallery reports and, for the
    // link, the underline in the next picture.
    void hover() {
        const QRect link = _x.geometry(QStringLiteral("link"));
        const QRect name = _x.geometry(QStringLiteral("name"));
        QVERIFY(link.isValid() && name.isValid());
        const QColor linkColour = st::inTextStyle.linkColor->color;
        const int before = linkPixels(_x.screen(), link, linkColour);
        QVERIFY(before > 0);

        const auto moveTo = [this](const QPoint &at) {
            return _x.xdotool(
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        };
        QVERIFY(moveTo(QPoint(link.right() + 30, link.center().y())));
        QVERIFY2(_x.waitForLine(QStringLiteral("cursor text")), qPrintable(_x.lines().join('\n')));
        QVERIFY(moveTo(link.center()));
        QVERIFY2(_x.waitForLine(QStringLiteral("cursor link")), qPrintable(_x.lines().join('\n')));
        QImage hovered;
        for (int tries = 0; tries < 20; ++tries) {
            hovered = _x.screen();
            if (linkPixels(hovered, link, linkColour) > before) break;
            QTest::qWait(100);
        }
        QVERIFY2(linkPixels(hovered, link, linkColour) > before,
                 "the hovered link is not underlined");

        QVERIFY(moveTo(QPoint(link.right() + 30, link.center().y())));
        QVERIFY2(_x.waitForLine(QStringLiteral("cursor text")), qPrintable(_x.lines().join('\n')));
        QVERIFY(moveTo(QPoint(name.left() + 3, name.center().y())));
        QVERIFY2(_x.waitForLine(QStringLiteral("cursor link")), qPrintable(_x.lines().join('\n')));
    }

private:
    XServerSession _x;
};

QTEST_MAIN(XItemGalleryTest)

#include "tst_xitemgallery.moc"
