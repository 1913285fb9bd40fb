// The widget gallery on a real X server of the test's own (Xvfb on a free display): the
// pointer and the keys come from xdotool through the server, pictures of the screen from
// ImageMagick's import. Enter and leave reach the widgets from the server, the box button
// lights up after its fade and clicks once, a right click opens a menu that the keys walk,
// a hovered link is underlined under the hand cursor, a double click selects one word, and
// an elided paragraph ends in "...". Skipped when the X tools are not installed.

#include "support/PixelChecks.h"
#include "support/WidgetShots.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

namespace {

// Waits are bounded so that a broken program fails instead of hanging; nothing is asserted
// about how long anything takes.
constexpr int kWaitMs = 10000;

} // namespace

class XGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char *tool : {"Xvfb", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/ui_widgets_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));

        // The server picks a free display and writes its number to our pipe. It does not reset
        // when its last client leaves, which would refuse the next tool's connection meanwhile.
        _server.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        QVERIFY(_server.waitForStarted(kWaitMs));
        QElapsedTimer waited;
        waited.start();
        while (!_server.canReadLine() && waited.elapsed() < kWaitMs) {
            _server.waitForReadyRead(200);
        }
        const QByteArray number = _server.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb did not report its display");
        _display = QStringLiteral(":") + QString::fromLatin1(number);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), _display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The X keyboard library hands strndup a bounded name without a terminator, which the
        // strict string check reports inside that library; our own code keeps the check in
        // every other test.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":strict_string_checks=0"));
        _env = env;
        _gallery.setProcessEnvironment(env);
        _gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _gallery.start(gallery, QStringList());
        QVERIFY(_gallery.waitForStarted(kWaitMs));
        QVERIFY2(waitForLine(QStringLiteral("ready")), qPrintable(_lines.join('\n')));
    }

    void cleanupTestCase() {
        for (QProcess *process : {&_gallery, &_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

    // The real pointer enters the box button, which fades to its highlight; one click
    // arrives; leaving is reported by the server too.
    void boxButton() {
        const QRect box = geometry(QStringLiteral("box"));
        const QPoint spot(box.left() + 6, box.center().y());
        const QColor highlight(237, 247, 255);
        QVERIFY(screen().pixelColor(spot) != highlight);

        xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()),
                 QString::number(box.center().y())});
        QVERIFY(waitForLine(QStringLiteral("enter box")));
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = screen();
        } while (shot.pixelColor(spot) != highlight && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_box_hover.png"));
        QCOMPARE(shot.pixelColor(spot), highlight);

        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(waitForLine(QStringLiteral("clicked box")));
        // Once the server's leave has come, no second click can still be on its way.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("10")});
        QVERIFY(waitForLine(QStringLiteral("leave box")));
        QCOMPARE(_lines.count(QStringLiteral("clicked box")), 1);
        QCOMPARE(_lines.count(QStringLiteral("enter box")), 1);
    }

    // A right click opens the menu; Down selects its first enabled item, Return triggers it.
    void contextMenuKeys() {
        const QRect area = geometry(QStringLiteral("menuarea"));
        xdotool({QStringLiteral("mousemove"), QString::number(area.center().x()),
                 QString::number(area.center().y())});
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QVERIFY(waitForLine(QStringLiteral("menu shown")));
        screen().save(testOutputDir() + QStringLiteral("/xgallery_menu.png"));
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY2(waitForLine(QStringLiteral("action ")), qPrintable(_lines.join('\n')));
        QVERIFY(_lines.contains(QStringLiteral("action Copy")));
        QVERIFY(!_lines.contains(QStringLiteral("action Disabled")));
        QVERIFY(!_lines.contains(QStringLiteral("action Paste")));
        // Gone after its fade, which ends its hold on the pointer.
        QVERIFY(waitForLine(QStringLiteral("menu gone")));
    }

    // Under the pointer the link is underlined in its colour and the cursor is the hand.
    void linkHover() {
        const QRect line = geometry(QStringLiteral("linkline"));
        const QStringList point = lineStarting(QStringLiteral("point link ")).split(' ');
        QCOMPARE(point.size(), 4);
        const QPoint at(point[2].toInt(), point[3].toInt());
        const QColor linkColor(0, 128, 192);
        QVERIFY(longestRun(screen(), line, linkColor) < 20);

        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QVERIFY2(waitForLine(QStringLiteral("link example.com")), qPrintable(_lines.join('\n')));
        QVERIFY(waitForLine(QStringLiteral("cursor hand")));
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = screen();
        } while (longestRun(shot, line, linkColor) < 50 && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_link_hover.png"));
        // The underline: one row of link colour as long as most of "example.com".
        QVERIFY2(longestRun(shot, line, linkColor) >= 50,
                 qPrintable(QString::number(longestRun(shot, line, linkColor))));

        xdotool({QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("10")});
        QVERIFY(waitForLine(QStringLiteral("cursor arrow")));
    }

    // A double click selects exactly the word under the pointer, on the selection colour.
    void doubleClickSelectsOneWord() {
        const QRect beta = geometry(QStringLiteral("beta"));
        QVERIFY(beta.width() > 5);
        xdotool({QStringLiteral("mousemove"), QString::number(beta.center().x()),
                 QString::number(beta.center().y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                 QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        QVERIFY2(waitForLine(QStringLiteral("selection 6 10")), qPrintable(_lines.join('\n')));
        QImage shot;
        const QColor selection(194, 220, 242);
        int onSelection = 0;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = screen();
            onSelection = countColor(shot, shot.rect(), selection);
        } while (onSelection < beta.width() * beta.height() / 2 && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_word.png"));
        QVERIFY2(onSelection > beta.width() * beta.height() / 2,
                 qPrintable(QString::number(onSelection)));
        // Nothing of the selection colour outside the word's box.
        QCOMPARE(countColor(shot, beta.adjusted(-1, 0, 1, 0), selection), onSelection);
    }

    // The paragraph's second line ends in three dots sitting on the baseline.
    void elidedParagraphEndsInDots() {
        const QRect area = geometry(QStringLiteral("elided"));
        const int h = lineStarting(QStringLiteral("lineheight ")).section(' ', 1).toInt();
        QVERIFY(h > 0);
        QCOMPARE(area.height(), 2 * h);
        const QImage shot = screen();
        shot.copy(area).save(testOutputDir() + QStringLiteral("/xgallery_elided.png"));
        const QRect second(area.left(), area.top() + h, area.width(), h);
        QVERIFY(inkColumns(shot, QRect(area.topLeft(), QSize(area.width(), h))).first >= 0);

        // Runs of inked columns of the second line, left to right.
        QVector<QRect> runs;
        for (int x = second.left(); x <= second.right(); ++x) {
            int top = -1, bottom = -1;
            for (int y = second.top(); y <= second.bottom(); ++y) {
                if (isInk(shot.pixelColor(x, y))) {
                    top = (top < 0) ? y : top;
                    bottom = y;
                }
            }
            if (top < 0) {
                continue;
            }
            if (!runs.isEmpty() && runs.back().right() == x - 1) {
                runs.back() = runs.back().united(QRect(x, top, 1, bottom - top + 1));
            } else {
                runs.push_back(QRect(x, top, 1, bottom - top + 1));
            }
        }
        QVERIFY(runs.size() > 3);
        const QVector<QRect> dots = runs.mid(runs.size() - 3);
        for (const QRect &dot : dots) {
            QVERIFY2(dot.width() <= 4 && dot.height() <= 4,
                     qPrintable(QStringLiteral("%1x%2").arg(dot.width()).arg(dot.height())));
            QVERIFY(dot.top() > second.center().y()); // on the baseline, not at x-height
        }
        const int gap1 = dots[1].left() - dots[0].left();
        const int gap2 = dots[2].left() - dots[1].left();
        QVERIFY(qAbs(gap1 - gap2) <= 1);
    }

private:
    // Reads the gallery's lines until one starting with the prefix arrives after the line the
    // previous wait found; false when none comes within the bound or the gallery ended.
    bool waitForLine(const QString &prefix) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            for (int k = _seen; k < _lines.size(); ++k) {
                if (_lines[k].startsWith(prefix)) {
                    _seen = k + 1;
                    return true;
                }
            }
            if (_gallery.state() == QProcess::NotRunning) {
                return false;
            }
            _gallery.waitForReadyRead(100);
            while (_gallery.canReadLine()) {
                _lines << QString::fromUtf8(_gallery.readLine()).trimmed();
            }
        }
        return false;
    }

    QString lineStarting(const QString &prefix) const {
        for (const QString &line : _lines) {
            if (line.startsWith(prefix)) {
                return line;
            }
        }
        return QString();
    }

    QRect geometry(const QString &name) const {
        const QStringList parts =
            lineStarting(QStringLiteral("geometry ") + name + QLatin1Char(' ')).split(' ');
        if (parts.size() != 6) {
            return QRect();
        }
        return QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
    }

    bool xdotool(const QStringList &args) {
        QProcess process;
        process.setProcessEnvironment(_env);
        process.start(QStringLiteral("xdotool"), args);
        return process.waitForFinished(kWaitMs) && process.exitCode() == 0;
    }

    // The whole screen as the X server holds it.
    QImage screen() {
        QProcess process;
        process.setProcessEnvironment(_env);
        process.start(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!process.waitForFinished(kWaitMs)) {
            return QImage();
        }
        return QImage::fromData(process.readAllStandardOutput(), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }

    // The longest horizontal run of pixels of the colour inside the area.
    static int longestRun(const QImage &image, const QRect &area, const QColor &color) {
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int run = 0;
            for (int x = area.left(); x <= area.right(); ++x) {
                run = closeColor(image.pixelColor(x, y), color, 24) ? run + 1 : 0;
                best = qMax(best, run);
            }
        }
        return best;
    }

    static int countColor(const QImage &image, const QRect &area, const QColor &color) {
        int count = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                count += closeColor(image.pixelColor(x, y), color, 1) ? 1 : 0;
            }
        }
        return count;
    }

    QProcess _server;
    QProcess _gallery;
    QProcessEnvironment _env;
    QString _display;
    QStringList _lines;
    int _seen = 0;
};

QTEST_GUILESS_MAIN(XGalleryTest)
#include "tst_xgallery.moc"
