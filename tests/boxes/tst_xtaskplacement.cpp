// The poll and review windows' placement on a real X server with the openbox window manager,
// which frames a window only after the program showed it: the window is placed in its
// showEvent over a framed window standing for the main window, and once framed its frame,
// title bar with the close button included, lies wholly on the screen, centred over the main
// window as far as the screen allows, or where it was left. Each row runs this program again
// on a server of the row's screen size (--child), which reports the rectangles it saw.
// Skipped when the X tools are missing.

#include "boxes/FlexWindowPlacement.h"
#include "support/XServer.h"

#include <QApplication>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <optional>

using namespace TestSupport;

namespace {

constexpr int kFrameWaitMs = 20000;

// A window placed as the poll window places itself: in its showEvent, once the system made it.
class PlacedWindow : public QWidget {
public:
    PlacedWindow(const QWidget *owner, std::optional<QPoint> at) : _owner(owner), _at(at) {}

protected:
    void showEvent(QShowEvent *e) override {
        FlexWindowPlacement::place(this, _owner, _at);
        QWidget::showEvent(e);
    }

private:
    const QWidget *_owner;
    std::optional<QPoint> _at;
};

bool framed(const QWidget *window) { return !FlexWindowPlacement::frameMargins(window).isNull(); }

// Where the frame belongs: centred over the owner's frame, or where it was left, moved into
// the screen's area as far as it must.
QRect expectedFrame(const QRect &area, const QRect &owner, const QRect &frame,
                    std::optional<QPoint> left) {
    const QPoint wanted = left ? *left
                               : QPoint(owner.x() + (owner.width() - frame.width()) / 2,
                                        owner.y() + (owner.height() - frame.height()) / 2);
    return FlexWindowPlacement::clampToAreas(QRect(wanted, frame.size()), {area});
}

QString line(const char *name, const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4 %5\n")
        .arg(QLatin1String(name))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// --child <owner x> <owner y> [<left x> <left y>]: the owner at that place, then the window.
int childMain(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("main window"));
    owner.resize(1000, 620);
    owner.move(args.value(2).toInt(), args.value(3).toInt());
    owner.show();
    if (!QTest::qWaitFor([&] { return framed(&owner); }, kFrameWaitMs)) return 3;
    QTest::qWait(200);
    std::optional<QPoint> at;
    if (args.size() > 5) at = QPoint(args.value(4).toInt(), args.value(5).toInt());
    PlacedWindow window(&owner, at);
    window.setWindowTitle(QStringLiteral("Vote"));
    window.resize(1000, 800);
    window.show();
    if (!QTest::qWaitFor([&] { return framed(&window); }, kFrameWaitMs)) return 4;
    // The manager has its say in its own time: the frame is read once it is where it belongs,
    // or when the bound is over.
    const QRect area = FlexWindowPlacement::screenAreas().value(0);
    (void)QTest::qWaitFor(
        [&] {
            const QRect frame = FlexWindowPlacement::frameRect(&window);
            return frame.topLeft() ==
                   expectedFrame(area, FlexWindowPlacement::frameRect(&owner), frame, at).topLeft();
        },
        kFrameWaitMs);
    QTextStream out(stdout);
    out << line("area", FlexWindowPlacement::screenAreas().value(0));
    out << line("owner", FlexWindowPlacement::frameRect(&owner));
    out << line("frame", FlexWindowPlacement::frameRect(&window));
    return 0;
}

QRect readRect(const QString &output, const QString &name) {
    for (const QString &row : output.split(QLatin1Char('\n'))) {
        const QStringList parts = row.split(QLatin1Char(' '));
        if (parts.size() == 5 && parts[0] == name)
            return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }
    return QRect();
}

} // namespace

class XTaskPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xprop"));
    }

    void framedOnTheScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QPoint>("ownerAt");
        QTest::addColumn<QPoint>("left"); // (-1, -1): never moved
        const QPoint never(-1, -1);
        QTest::newRow("1024x768, lower than the window")
            << "1024x768x24" << QPoint(12, 74) << never;
        QTest::newRow("1280x1024, centred over the main window")
            << "1280x1024x24" << QPoint(140, 202) << never;
        QTest::newRow("1280x1024, main window at the top left")
            << "1280x1024x24" << QPoint(0, 0) << never;
        QTest::newRow("1280x1024, left low")
            << "1280x1024x24" << QPoint(140, 202) << QPoint(60, 500);
    }
    void framedOnTheScreen() {
        QFETCH(QString, screen);
        QFETCH(QPoint, ownerAt);
        QFETCH(QPoint, left);
        XServer server;
        QVERIFY(server.start(screen));
        QProcessEnvironment env = server.environment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        QStringList args{QStringLiteral("--child"), QString::number(ownerAt.x()),
                         QString::number(ownerAt.y())};
        if (left != QPoint(-1, -1)) args << QString::number(left.x()) << QString::number(left.y());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForFinished(3 * kFrameWaitMs));
        QCOMPARE(child.exitCode(), 0);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        const QRect area = readRect(output, QStringLiteral("area"));
        const QRect owner = readRect(output, QStringLiteral("owner"));
        const QRect frame = readRect(output, QStringLiteral("frame"));
        QVERIFY2(!area.isEmpty() && !owner.isEmpty() && !frame.isEmpty(), qPrintable(output));
        // Wholly on the screen: the title bar with its close button too.
        QVERIFY2(area.contains(frame), qPrintable(output));
        // Centred over the main window, or where it was left, as far as the screen allows.
        const QRect expected =
            expectedFrame(area, owner, frame,
                          left != QPoint(-1, -1) ? std::optional<QPoint>(left) : std::nullopt);
        QVERIFY2(frame.topLeft() == expected.topLeft(), qPrintable(output));
        // A screen lower than the window cuts it to the screen, frame included.
        if (area.height() < 800) QCOMPARE(frame.height(), area.height());
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    XTaskPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xtaskplacement.moc"
