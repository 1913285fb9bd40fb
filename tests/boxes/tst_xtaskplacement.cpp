// The poll and review windows' placement on a real X server with the openbox window manager,
// which frames a window only after the program showed it. The windows are the program's own
// (GroupVoteBox, GroupReviewBox) over the program's main window (TWindow), opened and closed
// again and again: with the main window at each corner of the screen and in its middle, every
// open lies wholly on the screen, title bar with the close button included, centred over the
// main window as far as the screen allows; a window the person moved (through the window
// manager, as its title bar does) opens again where it was left, at every open, and one left
// partly off the screen comes back onto it, moved no further than it must. The frames are the
// X server's (xwininfo and the manager's _NET_FRAME_EXTENTS), not the toolkit's reading of
// them. Each row runs this program again on a server of the row's screen size (--child),
// which reports every open. Skipped when the X tools are missing.

#include "app/AppResources.h"
#include "app/PlaceholderScreens.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/FlexWindowPlacement.h"
#include "boxes/GroupReviewBox.h"
#include "boxes/GroupVoteBox.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "lang/langresources.h"
#include "support/TempWorkingDir.h"
#include "support/XServer.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <functional>
#include <optional>

using namespace TestSupport;

namespace {

// Bounds of the waits for the window manager: a broken placement fails once they are over.
constexpr int kSettleMs = 5000;
constexpr int kChildMs = 80000;
// Opens of each kind with the main window at each of its places.
constexpr int kOpensAtEachPlace = 4;
constexpr const char *kGroup = "u100_1";

// ---- the child: the program's windows on the server ----

QString tool(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int number(const QString &text, const QString &label) {
    const QRegularExpression line(QRegularExpression::escape(label) +
                                  QStringLiteral(":\\s+(-?\\d+)"));
    const QRegularExpressionMatch m = line.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The screen, as the X server has it.
QRect xRoot() {
    const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    return QRect(0, 0, number(info, QStringLiteral("Width")),
                 number(info, QStringLiteral("Height")));
}

// The frame the manager drew around the top-level window `id`, as the X server has it: the
// window's own rectangle grown by the manager's _NET_FRAME_EXTENTS; empty while it has none.
QRect xFrame(WId id) {
    const QString idText = QString::number(id);
    const QString extents = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), idText,
                                                           QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch()) return QRect();
    const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), idText});
    const QString state =
        QRegularExpression(QStringLiteral("Map State:\\s+(\\w+)")).match(info).captured(1);
    if (state != QLatin1String("IsViewable")) return QRect();
    const QRect inner(number(info, QStringLiteral("Absolute upper-left X")),
                      number(info, QStringLiteral("Absolute upper-left Y")),
                      number(info, QStringLiteral("Width")),
                      number(info, QStringLiteral("Height")));
    // Left, right, top, bottom.
    return inner.marginsAdded(QMargins(m.captured(1).toInt(), m.captured(3).toInt(),
                                       m.captured(2).toInt(), m.captured(4).toInt()));
}

// Waits, within the bound, until the frame of `id` meets `good`; the frame it has then.
QRect settledFrame(WId id, const std::function<bool(const QRect &)> &good) {
    QRect frame;
    (void)QTest::qWaitFor(
        [&] {
            frame = xFrame(id);
            return !frame.isEmpty() && good(frame);
        },
        kSettleMs);
    // Once more after the toolkit has handled what the server said meanwhile: a frame that
    // passed through the right place on its way elsewhere is caught here.
    QCoreApplication::processEvents();
    return xFrame(id);
}

// Waits, within the bound, until the toolkit's frame of the window is the server's: the
// window system's news of it reach the toolkit a little later.
bool caughtUp(QWidget *window) {
    return QTest::qWaitFor(
        [&] {
            const QRect frame = xFrame(window->winId());
            return !frame.isEmpty() && FlexWindowPlacement::frameRect(window) == frame;
        },
        kSettleMs);
}

// Where a frame of `size` belongs: its top-left at `left`, or centred over `owner`, then
// moved into the screen as little as it must, and cut to the screen where it is larger.
QRect expectedFrame(const QRect &screen, const QRect &owner, QSize size,
                    std::optional<QPoint> left) {
    const QPoint wanted = left ? *left
                               : QPoint(owner.x() + (owner.width() - size.width()) / 2,
                                        owner.y() + (owner.height() - size.height()) / 2);
    const QSize cut = size.boundedTo(screen.size());
    return QRect(qBound(screen.left(), wanted.x(), screen.right() + 1 - cut.width()),
                 qBound(screen.top(), wanted.y(), screen.bottom() + 1 - cut.height()), cut.width(),
                 cut.height());
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class Opens {
public:
    Opens(TWindow *main, const QRect &screen) : _main(main), _screen(screen), _out(stdout) {}

    // The main window's frame moved to `topLeft`, through its own rectangle inside the frame.
    bool moveMain(QPoint topLeft) {
        if (!caughtUp(_main)) return false;
        const QPoint inside =
            _main->geometry().topLeft() - FlexWindowPlacement::frameRect(_main).topLeft();
        _main->setGeometry(QRect(topLeft + inside, _main->size()));
        return settledFrame(_main->winId(), [&](const QRect &f) { return f.topLeft() == topLeft; })
                       .topLeft() == topLeft &&
               caughtUp(_main);
    }

    // Opens the window of the kind, checks its frame, lets `person` move it, closes it.
    void open(bool review, std::optional<QPoint> left, const char *note,
              const std::function<void(QWidget *)> &person = nullptr) {
        QPointer<GroupTaskBox> box;
        if (review) box = new GroupReviewBox(kGroup, GroupTaskBox::kNoRecord);
        else box = new GroupVoteBox(kGroup, GroupTaskBox::kNoRecord);
        box->show();
        const QRect owner = xFrame(_main->winId());
        const WId id = box->winId();
        const auto belongs = [&](const QRect &frame) {
            return frame == expectedFrame(_screen, owner, frame.size(), left);
        };
        const QRect frame = settledFrame(id, belongs);
        // Its own size is the style's: the frame's is that grown by the frame, cut to the screen.
        const QRect expected = expectedFrame(_screen, owner, frame.size(), left);
        ++_count;
        _out << QStringLiteral("open %1 %2 %3 | frame %4 | expected %5 | main %6 | %7\n")
                    .arg(_count)
                    .arg(review ? QStringLiteral("review") : QStringLiteral("vote"))
                    .arg(QLatin1String(note), rectText(frame), rectText(expected), rectText(owner),
                         !frame.isEmpty() && _screen.contains(frame) && frame == expected
                             ? QStringLiteral("good")
                             : QStringLiteral("BAD"));
        _out.flush();
        if (person) person(box);
        _left = xFrame(id).topLeft();
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)QTest::qWaitFor([&] { return xFrame(id).isEmpty(); }, kSettleMs);
    }

    // Where the last window opened stood when it was closed.
    QPoint left() const { return _left; }

private:
    TWindow *_main;
    QRect _screen;
    QTextStream _out;
    int _count = 0;
    QPoint _left;
};

// A move through the window manager, as its title bar moves a window: the program is not
// told who moved it.
void moveByManager(QWidget *window, QPoint frameTopLeft) {
    const QRect frame = xFrame(window->winId());
    const QString info =
        tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    const QPoint inside(number(info, QStringLiteral("Absolute upper-left X")) - frame.x(),
                        number(info, QStringLiteral("Absolute upper-left Y")) - frame.y());
    const QPoint to = frameTopLeft + inside;
    (void)tool(QStringLiteral("xdotool"),
               {QStringLiteral("windowmove"), QString::number(window->winId()),
                QString::number(to.x()), QString::number(to.y())});
    (void)QTest::qWaitFor([&] { return xFrame(window->winId()).topLeft() == frameTopLeft; },
                          kSettleMs);
    // A person closes it only after the toolkit heard of the move.
    (void)caughtUp(window);
}

int childMain(int argc, char **argv) {
    QApplication app(argc, argv);
    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    langInitResources();
    cSetLang(0);
    cSetVoteWindowPos(TVoteWindowPos());
    cSetReviewWindowPos(TVoteWindowPos());
    int result = 0;
    {
        App::BuiltInMedia media;
        media.initMedia();
        PlaceholderScreens screens;
        setWindowScreens(&screens);
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        window.resize(1000, 620);
        window.firstShow();
        const QRect screen = xRoot();
        if (screen.isEmpty() ||
            !QTest::qWaitFor([&] { return !xFrame(window.winId()).isEmpty(); }, kSettleMs)) {
            result = 3;
        } else {
            Opens opens(&window, screen);
            const QSize main = xFrame(window.winId()).size();
            const int right = screen.width() - main.width(),
                      bottom = screen.height() - main.height();
            // The main window at each corner and in the middle; neither window was ever moved
            // by the person, so each opens over the main window wherever that is.
            const QList<QPoint> places{
                {0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {right / 2, bottom / 2}};
            for (const QPoint &place : places) {
                if (!window.isVisible() || !opens.moveMain(place)) {
                    result = 4;
                    break;
                }
                for (int i = 0; i < kOpensAtEachPlace; ++i) {
                    opens.open(false, std::nullopt, "over the main window");
                    opens.open(true, std::nullopt, "over the main window");
                }
            }
            if (result == 0) {
                // The poll window moved by the person opens where it was left, every time; the
                // review window, never moved, still over the main window.
                const QSize room = screen.size() - xFrame(window.winId()).size();
                const QPoint spot(qMin(60, room.width() / 4), qMin(60, room.height() / 4));
                opens.open(false, std::nullopt, "over the main window",
                           [&](QWidget *w) { moveByManager(w, spot); });
                const QPoint left = opens.left();
                for (int i = 0; i < kOpensAtEachPlace; ++i) {
                    opens.open(false, left, "where it was left");
                    opens.open(true, std::nullopt, "over the main window");
                }
                // Left partly off the screen's bottom right: back onto it, moved no further.
                const QPoint off(screen.width() - 300, screen.height() - 200);
                opens.open(false, left, "where it was left",
                           [&](QWidget *w) { moveByManager(w, off); });
                const QPoint offLeft = opens.left();
                for (int i = 0; i < kOpensAtEachPlace; ++i)
                    opens.open(false, offLeft, "left partly off the screen");
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::setWnd(nullptr);
        setWindowScreens(nullptr);
        media.deinitMedia(true);
    }
    anim::stopManager();
    return result;
}

} // namespace

class XTaskPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xprop"), QStringLiteral("xwininfo"),
                                   QStringLiteral("xdotool"));
    }

    void everyOpenOnTheScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1024x768, lower than the window") << "1024x768x24";
        QTest::newRow("1280x1024") << "1280x1024x24";
    }
    void everyOpenOnTheScreen() {
        QFETCH(QString, screen);
        XServer server;
        QVERIFY(server.start(screen));
        QProcessEnvironment env = server.environment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        const bool ended = child.waitForFinished(kChildMs);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        if (!ended) qWarning("%s", qPrintable(output));
        QVERIFY2(ended, "the child did not end within its bound (its opens above)");
        QCOMPARE(child.exitCode(), 0);
        const QStringList rows = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList bad;
        int opened = 0;
        for (const QString &row : rows) {
            if (!row.startsWith(QLatin1String("open "))) continue;
            ++opened;
            if (!row.endsWith(QLatin1String("| good"))) bad << row;
        }
        QVERIFY2(opened > 0, qPrintable(output));
        for (const QString &row : std::as_const(bad)) qWarning("%s", qPrintable(row));
        QVERIFY2(
            bad.isEmpty(),
            qPrintable(
                QStringLiteral("%1 of %2 opens misplaced (above)").arg(bad.size()).arg(opened)));
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    XTaskPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xtaskplacement.moc"
