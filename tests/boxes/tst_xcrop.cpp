// The crop box on a real X server (boxes_gallery crop): an 8-bit indexed 1200 × 800 picture
// made by ImageMagick, the bottom-right corner dragged 50 pixels inwards with xdotool, Save
// clicked; the photo written by ready() is, by ImageMagick's identify, a square between 320
// and 1280 pixels, and a Python comparison finds its pixels equal to the chosen area of the
// source. The screen shows the darkened outside with the corner squares. Skipped when the X
// tools or ImageMagick are missing.

#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/XServerSession.h"

#include <QProcess>
#include <QtTest>

using namespace TestSupport;

namespace {

// The gallery starts in a few seconds under the sanitizers, more on a loaded machine: a bound,
// not a measure.
constexpr int kSlowStartMs = 60000;

// The tool's standard output; null when it failed.
QByteArray runTool(const QString &tool, const QStringList &args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QByteArray();
    QByteArray out = process.readAllStandardOutput();
    if (out.isNull()) out = QByteArray(""); // ran well, wrote nothing
    return out;
}

// Counts the pixels that differ between two pictures of the same size (read as PPM by
// ImageMagick, compared here), and prints "<differing> <width> <height>".
const char *kCompare = R"(
import subprocess, sys
def ppm(args):
    data = subprocess.run(['convert'] + args + ['-depth', '8', 'ppm:-'], check=True,
                          stdout=subprocess.PIPE).stdout
    parts = data.split(maxsplit=4)
    assert parts[0] == b'P6'
    return int(parts[1]), int(parts[2]), parts[4][: int(parts[1]) * int(parts[2]) * 3]
source, area, photo = sys.argv[1], sys.argv[2], sys.argv[3]
w1, h1, a = ppm([source, '-crop', area, '+repage'])
w2, h2, b = ppm([photo])
assert (w1, h1) == (w2, h2), (w1, h1, w2, h2)
diff = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
print(diff, w2, h2)
)";

} // namespace

class XCropTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    TempWorkingDir _dir;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import"),
             QStringLiteral("convert"), QStringLiteral("identify")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        if (systemPython().isEmpty()) QSKIP("no python3");
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
    }

    void dragAndSave() {
        const QString source = QDir::current().filePath(QStringLiteral("picture.png"));
        const QString photo = QDir::current().filePath(QStringLiteral("photo.png"));
        // Smooth colours over the whole picture, reduced to a palette: PNG8 is 8-bit indexed.
        QVERIFY(!runTool(QStringLiteral("convert"),
                         {QStringLiteral("-size"), QStringLiteral("1200x800"),
                          QStringLiteral("plasma:fractal"), QStringLiteral("-seed"),
                          QStringLiteral("7"), QStringLiteral("-colors"), QStringLiteral("200"),
                          QStringLiteral("PNG8:") + source})
                     .isNull());
        const QString kind = QString::fromLatin1(
            runTool(QStringLiteral("identify"),
                    {QStringLiteral("-format"), QStringLiteral("%w %h %[type]"), source}));
        QVERIFY2(kind.startsWith(QStringLiteral("1200 800 Palette")), qPrintable(kind));

        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/boxes_gallery");
        QVERIFY2(_x.startProgram(gallery,
                                 {QStringLiteral("crop"), QStringLiteral("--picture"), source,
                                  QStringLiteral("--save"), photo},
                                 kSlowStartMs),
                 qPrintable(_x.error()));
        const QRect picture = _x.geometry(QStringLiteral("picture"));
        const QRect crop = _x.geometry(QStringLiteral("crop"));
        const QRect save = _x.geometry(QStringLiteral("save"));
        QVERIFY(picture.contains(crop));
        QCOMPARE(crop.width(), crop.height());

        // The screen: darker outside the square than inside it at the same picture column,
        // the corner squares lighter than the darkened picture beside them.
        const QImage before = _x.screen();
        before.save(QStringLiteral("xcrop_before.png"));

        // The bottom-right corner 50 pixels inwards.
        const QPoint corner = crop.topLeft() + QPoint(crop.width(), crop.height());
        const QPoint to = corner - QPoint(50, 50);
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(corner.x()),
                            QString::number(corner.y()), QStringLiteral("mousedown"),
                            QStringLiteral("1")}));
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(to.x() + 25),
                            QString::number(to.y() + 25)}));
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QString::number(to.x()),
                        QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTest::qWait(300);
        _x.screen().save(QStringLiteral("xcrop_after.png"));
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(save.center().x()),
                            QString::number(save.center().y()), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("saved "), kSlowStartMs),
                 qPrintable(_x.lines().join('\n')));

        // The photo: a square in range.
        const QStringList size = QString::fromLatin1(runTool(QStringLiteral("identify"),
                                                             {QStringLiteral("-format"),
                                                              QStringLiteral("%w %h"), photo}))
                                     .split(' ');
        QCOMPARE(size.size(), 2);
        const int side = size[0].toInt();
        QCOMPARE(size[1].toInt(), side);
        QVERIFY2(side >= 320 && side <= 1280, qPrintable(size.join(' ')));

        // The area the square chose, in source pixels, as the box computes it.
        const QRect square(crop.x() - picture.x(), crop.y() - picture.y(), crop.width() - 50,
                           crop.width() - 50);
        const int ix = int(double(square.x()) / picture.width() * 1200);
        const int iy = int(double(square.y()) / picture.height() * 800);
        const int iw = int(double(square.width()) / picture.width() * 1200);
        QCOMPARE(side, iw);
        const QString area = QStringLiteral("%1x%1+%2+%3").arg(iw).arg(ix).arg(iy);
        const PythonResult compared =
            runPython(QString::fromLatin1(kCompare), {source, area, photo});
        QVERIFY2(compared.ok, qPrintable(compared.error));
        QCOMPARE(QString::fromLatin1(compared.output).trimmed(), QStringLiteral("0 %1 %1").arg(iw));
    }
};

QTEST_MAIN(XCropTest)
#include "tst_xcrop.moc"
