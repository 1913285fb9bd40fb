// The main content's cached chat background against a reference made by Python's imaging
// library from the same picture (ImageOps.fit: scaled to cover, cropped about the centre),
// compared by ImageMagick with a small fuzz. At scale 1 the picture is taken from the screen
// of an X server of the test's own, as a view over the background paints it; at scale 2 the
// cached picture itself is compared, at device pixels.

#include "core/settings.h"
#include "main/mainplaceholders.h"
#include "main/mainwidget.h"
#include "support/MagickCompare.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// A picture with detail everywhere: gradients across, a grid of lines and a mark near each
// corner, so that a shift or a wrong crop shows.
QImage sourcePicture(const QSize &size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 60, 200));
    gradient.setColorAt(0.5, QColor(240, 220, 40));
    gradient.setColorAt(1, QColor(200, 30, 60));
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(QColor(0, 0, 0), 9));
    for (int x = 0; x < size.width(); x += 100) p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 100) p.drawLine(0, y, size.width(), y);
    p.fillRect(QRect(size.width() / 4, size.height() / 4, 60, 60), Qt::white);
    return image;
}

// The view over the background, as the chat screen paints it.
class BackgroundView : public QWidget {
public:
    explicit BackgroundView(MainWidget *content) : _content(content) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintChatBackground(p, _content, rect());
    }

private:
    MainWidget *_content;
};

} // namespace

class XMainBackgroundTest : public QObject {
    Q_OBJECT

public:
    explicit XMainBackgroundTest(bool xserver) : _xserver(xserver) {}

private:
    bool _xserver;
    std::unique_ptr<WidgetTestEnv> env;
    QTemporaryDir dir;

    // The reference: the picture fitted to `size` about its centre.
    QString reference(const QString &source, const QSize &size, const QString &name) {
        const QString path = dir.filePath(name);
        const PythonResult made = runPython(
            QStringLiteral("import sys\nfrom PIL import Image, ImageOps\n"
                           "im = Image.open(sys.argv[1]).convert('RGB')\n"
                           "ImageOps.fit(im, (int(sys.argv[2]), int(sys.argv[3])), "
                           "Image.LANCZOS, centering=(0.5, 0.5)).save(sys.argv[4])\n"),
            {source, QString::number(size.width()), QString::number(size.height()), path});
        return made.ok ? path : QString();
    }
private slots:
    void initTestCase() {
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TESSALY_KEEP_PICTURES"));
        if (systemPython().isEmpty() || !runPython("import PIL").ok) {
            QSKIP("the Python imaging library is not installed");
        }
        if (QStandardPaths::findExecutable("compare").isEmpty()) QSKIP("ImageMagick is missing");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }

    void cachedPictureMatchesTheReference_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("scale");
        QTest::newRow("wide picture, scale 1") << QSize(1000, 500) << QSize(300, 300) << 1;
        QTest::newRow("odd width, scale 1") << QSize(1001, 500) << QSize(300, 300) << 1;
        QTest::newRow("tall picture, scale 1") << QSize(500, 1000) << QSize(420, 260) << 1;
        QTest::newRow("wide picture, scale 2") << QSize(1000, 500) << QSize(300, 300) << 2;
        QTest::newRow("tall picture, scale 2") << QSize(600, 1000) << QSize(200, 330) << 2;
    }
    void cachedPictureMatchesTheReference() {
        QFETCH(QSize, picture);
        QFETCH(QSize, view);
        QFETCH(int, scale);
        if (scale == 1 && !_xserver) QSKIP("no X server (Xvfb) to take the screen from");
        cSetRetinaFactor(scale);
        cSetIntRetinaFactor(scale);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        const QString source = dir.filePath(tag + "-source.png");
        QVERIFY(sourcePicture(picture).save(source));
        InitOpenSSL openssl;
        SessionFixture session;
        QWidget holder;
        holder.resize(800, 600);
        MainWidget content(&holder, nullptr);
        // The constructor set the built-in background: ours over it for the case.
        QPixmap *before = cChatBackground();
        const bool tiled = cTileBackground();
        cSetChatBackground(new QPixmap(QPixmap::fromImage(QImage(source))));
        cSetTileBackground(false);

        const QRect rect(QPoint(0, 0), view);
        int x = -1, y = -1;
        QVERIFY(content.cachedBackground(rect, x, y).isNull());
        content.onCacheBackground();
        const QPixmap cached = content.cachedBackground(rect, x, y);
        QVERIFY(!cached.isNull());

        QString shot = dir.filePath(tag + "-ours.png");
        if (scale == 1) {
            BackgroundView shown(&content);
            shown.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            shown.setGeometry(QRect(QPoint(10, 10), view));
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            QTest::qWait(200);
            const QString screen = dir.filePath(tag + "-screen.png");
            runTool("import", {"-window", "root", screen});
            QVERIFY(QImage(screen).copy(QRect(QPoint(10, 10), view)).save(shot));
        } else {
            // The cached picture covers the view from its offset; the view shows this part.
            const QImage image = cached.toImage().copy(
                QRect(-x * scale, -y * scale, view.width() * scale, view.height() * scale));
            QVERIFY(image.save(shot));
        }
        const QString expected = reference(source, view * scale, tag + "-reference.png");
        QVERIFY(!expected.isEmpty());
        const qint64 bad = magickDifferingPixels(shot, expected, QStringLiteral("12%"));
        const qint64 all = qint64(view.width()) * view.height() * scale * scale;
        delete cChatBackground();
        cSetChatBackground(before);
        cSetTileBackground(tiled);
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        // Sub-pixel placement differs at the edges of the grid lines (a row or column of each);
        // a crop off by a few pixels or off the centre differs on far more.
        QVERIFY2(bad >= 0 && bad * 100 <= all * 5,
                 qPrintable(QString("%1 of %2 pixels differ (%3)").arg(bad).arg(all).arg(shot)));
    }
};

int main(int argc, char **argv) {
    XvfbDisplay display("800x600x24");
    QApplication app(argc, argv);
    XMainBackgroundTest test(display.running());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmainbackground.moc"
