// The photo viewer for a person to look at: a generated 3000 x 2000 photo in a chat of 12
// known and 5 loaded photos, opened on the first loaded one. With "--shot <file>" it saves a
// picture of the viewer at 1440 x 900 and, with "--next <file>", another after the Right key;
// with "--notice <file>", the saved notice over the picture while the full size loads. With
// "--x" (for tst_xviewer on an X server) it shows the viewer over the screen and reports on
// standard output: "ready", "geometry picture x y w h", and "header <text>" and
// "geometry picture ..." again whenever they change; "quit" on standard input ends it. With
// "--behind" as well, a window of its own stands for the main window under the viewer and
// reports "behind key <key>" for every key it gets.

#include "ViewerWorld.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "media/viewer/MediaView.h"
#include "support/TempWorkingDir.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void report(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The main window under the viewer, as far as keys go.
class Behind : public QWidget {
protected:
    void keyPressEvent(QKeyEvent *e) override {
        report(QStringLiteral("behind key ") + QKeySequence(e->key()).toString());
    }
};

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestSupport::TempWorkingDir dir;
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();

    int result = 0;
    {
        TestSupport::ViewerWorld world(5, 12, false, uint64(QDateTime::currentMSecsSinceEpoch()),
                                       QSize(3000, 2000));
        std::unique_ptr<Behind> behind;
        if (app.arguments().contains(QStringLiteral("--behind"))) {
            behind = std::make_unique<Behind>();
            behind->setWindowTitle(QStringLiteral("behind"));
            behind->setGeometry(100, 100, 500, 300);
            behind->show();
            behind->activateWindow();
            QTest::qWaitForWindowActive(behind.get());
        }
        MediaViewer::MediaView view;
        view.showPhoto(world.photo(0), world.item(0));
        const QStringList args = app.arguments();
        const int shot = args.indexOf(QStringLiteral("--shot"));
        if (shot >= 0 && shot + 1 < args.size()) {
            view.setGeometry(0, 0, 1440, 900);
            if (!view.grab().save(args[shot + 1])) result = 1;
            const int notice = args.indexOf(QStringLiteral("--notice"));
            if (notice >= 0 && notice + 1 < args.size()) {
                // The saved notice over a photo whose full size is still loading.
                world.full(0)->isLoaded = false;
                view.updateControls();
                cSetAskDownloadPath(false);
                cSetDownloadPath(QStringLiteral("tmp"));
                world.full(0)->isLoaded = true;
                view.onDownload();
                world.full(0)->isLoaded = false;
                view.setGeometry(0, 0, 1440, 899);
                view.setGeometry(0, 0, 1440, 900);
                if (!view.grab().save(args[notice + 1])) result = 1;
            }
            const int next = args.indexOf(QStringLiteral("--next"));
            if (next >= 0 && next + 1 < args.size()) {
                QTest::keyClick(&view, Qt::Key_Right);
                if (!view.grab().save(args[next + 1])) result = 1;
            }
        } else if (args.contains(QStringLiteral("--x"))) {
            view.activateWindow();
            view.setFocus();
            QString header, picture;
            bool hidden = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (view.headerText() != header || rectText(view.pictureRect()) != picture) {
                    header = view.headerText();
                    picture = rectText(view.pictureRect());
                    report(QStringLiteral("header ") + header);
                    report(QStringLiteral("geometry picture ") + picture);
                }
                if (view.isHidden() && !hidden) report(QStringLiteral("hidden"));
                hidden = view.isHidden();
            });
            watch.start(50);
            QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(&input, &QSocketNotifier::activated, [&] {
                char line[64] = {};
                if (::read(STDIN_FILENO, line, sizeof(line) - 1) <= 0 ||
                    QByteArray(line).startsWith("quit")) {
                    app.quit();
                }
            });
            report(QStringLiteral("header ") + view.headerText());
            report(QStringLiteral("geometry picture ") + rectText(view.pictureRect()));
            report(QStringLiteral("ready"));
            result = app.exec();
        } else {
            result = app.exec();
        }
    }
    media.deinitMedia(true);
    anim::stopManager();
    style::stopManager();
    return result;
}
