// The photo viewer for a person to look at: a generated 3000 x 2000 photo in a chat of 12
// known and 5 loaded photos, opened on the first loaded one. With "--shot <file>" it saves a
// picture of the viewer at 1440 x 900 and, with "--next <file>", another after the Right key;
// with "--notice <file>", the saved notice over the picture while the full size loads.

#include "ViewerWorld.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "media/viewer/MediaView.h"
#include "support/TempWorkingDir.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QApplication>
#include <QTest>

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
        } else {
            result = app.exec();
        }
    }
    media.deinitMedia(true);
    anim::stopManager();
    style::stopManager();
    return result;
}
