// The media gallery on a real X server of the test's own (Xvfb on a free display): a picture
// of the whole screen taken by ImageMagick's import is read by a Python program of its own,
// which finds the incoming file's bubble colour left of its save button, the page between
// them, the button's background inside it and the page right of it, and the outgoing file's
// bubble with nothing but the page to its right; the title band of the channel's
// three-article card half-transparent black over its picture, and the day separator's pill on
// the service background. Skipped when the X tools are missing.

#include "support/MagickPixel.h"
#include "support/PythonScript.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// argv: the picture (binary PPM, 8 bits), then "name r g b" colours and "name x y w h" rectangles,
// each as one argument. Prints "ok", or what it found where.
const char *const kCheck = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b'#':
        pos = data.index(b'\n', pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
assert fields[0] == b'P6' and fields[3] == b'255', fields
width, height = int(fields[1]), int(fields[2])
def pixel(x, y):
    at = pos + (y * width + x) * 3
    return tuple(data[at:at + 3])
named = {}
for arg in sys.argv[2:]:
    parts = arg.split()
    named[parts[0]] = tuple(int(v) for v in parts[1:])
bubble, button, page = named['bubblebg'], named['buttonbg'], named['page']
outbg = named['outbg']
fx, fy, fw, fh = named['filein']
bx, by, bw, bh = named['button']
ox, oy, ow, oh = named['fileout']
column = named['column'][0]
wrong = []
def expect(what, x, y, colour):
    found = pixel(x, y)
    if found != colour:
        wrong.append('%s at %d,%d is %s, not %s' % (what, x, y, found, colour))
mid = by + bh // 2
expect('the incoming bubble', fx + fw - 4, mid, bubble)
expect('the gap', (fx + fw + bx) // 2, mid, page)
expect('the button', bx + bw // 2, by + 3, button)
expect('the page right of the button', bx + bw + 4, mid, page)
omid = oy + oh // 2
expect('the outgoing bubble', ox + ow - 4, omid, outbg)
for x in range(ox + ow + 2, ox + column):
    if pixel(x, omid) != page:
        wrong.append('right of the outgoing bubble at %d,%d: %s' % (x, omid, pixel(x, omid)))
        break
print('ok' if not wrong else '\n'.join(wrong))
)PY";

QString colourArg(const char *name, const QColor &colour) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(name))
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

QString rectArg(const char *name, const QRect &rect) {
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(name))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

class XMediaGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        style::startManager();
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/history_media_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        // Tall enough for the whole gallery, the articles at its end included.
        QVERIFY2(_x.startServer(QStringLiteral("1280x2200x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, QStringList()), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    // The button stands apart right of the incoming bubble only.
    void saveButtonPlace() {
        const QRect in = _x.geometry(QStringLiteral("filein"));
        const QRect button = _x.geometry(QStringLiteral("button"));
        const QRect out = _x.geometry(QStringLiteral("fileout"));
        QVERIFY(in.isValid() && button.isValid() && out.isValid());
        const QString shot = QDir(testOutputDir()).filePath(QStringLiteral("xmediagallery.ppm"));
        QVERIFY(
            !_x.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               QStringLiteral("-depth"), QStringLiteral("8"), shot})
                 .isNull());
        const QColor page(200, 210, 220);
        const PythonResult result =
            runPython(QString::fromLatin1(kCheck),
                      {shot, colourArg("bubblebg", st::msgInBg->color),
                       colourArg("outbg", st::msgOutBg->color),
                       colourArg("buttonbg", st::mediaSaveButton.bgColor->color),
                       colourArg("page", page), rectArg("filein", in), rectArg("button", button),
                       rectArg("fileout", out), QStringLiteral("column 600")});
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(QString::fromUtf8(result.output).trimmed(), QStringLiteral("ok"));
    }

    // The band halves what it covers: its left edge (no title there) against the picture's
    // row just above it. The date pill is the service colour over the page.
    void bandAndPill() {
        const QRect band = _x.geometry(QStringLiteral("band"));
        const QRect pill = _x.geometry(QStringLiteral("datepill"));
        QVERIFY(band.isValid() && pill.isValid());
        const QString shot = QDir(testOutputDir()).filePath(QStringLiteral("xarticles.png"));
        QVERIFY(!_x.run(QStringLiteral("import"),
                        {QStringLiteral("-window"), QStringLiteral("root"), shot})
                     .isNull());
        const auto inBand = magickPixel(shot, band.x() + 4, band.y() + 2);
        const auto above = magickPixel(shot, band.x() + 4, band.y() - 1);
        QVERIFY(inBand && above);
        const auto near = [](int got, int want) { return qAbs(got - want) <= 2; };
        QVERIFY2(near(inBand->red(), above->red() / 2) &&
                     near(inBand->green(), above->green() / 2) &&
                     near(inBand->blue(), above->blue() / 2),
                 qPrintable(inBand->name() + " under the band, " + above->name() + " above"));

        const auto inPill = magickPixel(shot, pill.x() + pill.width() / 2, pill.y() + 2);
        QVERIFY(inPill);
        const QColor page(200, 210, 220), service = st::msgServiceBg->color;
        const double a = service.alphaF();
        const auto blend = [a](int over, int under) { return int(over * a + under * (1 - a)); };
        QVERIFY2(near(inPill->red(), blend(service.red(), page.red())) &&
                     near(inPill->green(), blend(service.green(), page.green())) &&
                     near(inPill->blue(), blend(service.blue(), page.blue())),
                 qPrintable(inPill->name()));
    }

private:
    XServerSession _x;
};

QTEST_MAIN(XMediaGalleryTest)

#include "tst_xmediagallery.moc"
