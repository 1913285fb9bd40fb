#include "chat/ScreenShotStarter.h"

#include "chat/ScreenShotHost.h"
#include "chat/ScreenShotPart.h"
#include "core/logs.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/PhotoSendPreviewBox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace ScreenShotStarter {
namespace {

ScreenGrabber &installedGrabber() {
    static ScreenGrabber grabber;
    return grabber;
}

// The root window at the screen's rectangle. It goes through the screen itself: screens of
// one virtual desktop share the root, where the rectangle lies, but a separate X screen has
// a root of its own.
QPixmap platformGrab(int screenIndex) {
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary) return QPixmap();
    if (screenIndex < 0) return primary->grabWindow(0);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex >= screens.size()) return QPixmap();
    QScreen *screen = screens[screenIndex];
    const QRect r = screen->geometry();
    QPixmap pix = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    // A platform that grabs logical pixels of a high-density screen: the picture is brought
    // to the screen's device pixels, so that its size over its ratio is the screen's.
    if (cRetina() && !pix.isNull() && pix.devicePixelRatio() == 1. && pix.width() == r.width()) {
        const double factor = cRetinaFactor();
        pix = pix.scaledToWidth(int(r.width() * factor), Qt::SmoothTransformation);
        pix.setDevicePixelRatio(factor);
    }
    return pix;
}

} // namespace

QPixmap grabScreen(int screenIndex) {
    const ScreenGrabber &grabber = installedGrabber();
    return grabber ? grabber(screenIndex) : platformGrab(screenIndex);
}

ScreenGrabber setScreenGrabber(ScreenGrabber grabber) {
    ScreenGrabber was = std::move(installedGrabber());
    installedGrabber() = std::move(grabber);
    return was;
}

int screenShotTypeForKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & ~Qt::KeypadModifier) != Qt::AltModifier) return -1;
    switch (key) {
    case Qt::Key_F1: return dbisstCaptureNow;
    case Qt::Key_F2: return dbisstHideWindowFirst;
    case Qt::Key_F3: return dbisstWholeDesktop;
    default: return -1;
    }
}

void startScreenShot(DBIScreenShotType type) {
    ScreenShotHost *host = Chat::screenShotHost();
    if (!host || !host->contentExists()) return;
    // One capture at a time.
    if (!ScreenShotPart::_screenShotParts.isEmpty()) return;
    switch (type) {
    case dbisstCaptureNow: screenShot(false); break;
    case dbisstHideWindowFirst:
        host->hideMainWindow();
        QTimer::singleShot(100, [] { screenShot(true); });
        break;
    case dbisstWholeDesktop: {
        const QPixmap desktop = grabScreen(-1);
        if (desktop.isNull()) {
            LOG_W("screen capture: the desktop could not be grabbed");
            return;
        }
        QApplication::clipboard()->setPixmap(desktop);
        Ui::replaceLayer(new PhotoSendPreviewBox(
            desktop.toImage(),
            [](const QImage &image) {
                if (ScreenShotHost *h = Chat::screenShotHost()) h->uploadImage(image);
            },
            std::function<void()>()));
    } break;
    default: break;
    }
}

void startSavedModeSoon() {
    QTimer::singleShot(160, [] { startScreenShot(cScreenShotType()); });
}

void screenShot(bool hideApp) {
    if (!ScreenShotPart::_screenShotParts.isEmpty()) {
        if (hideApp) {
            if (ScreenShotHost *host = Chat::screenShotHost()) host->showMainWindow();
        }
        return;
    }
    const int count = QGuiApplication::screens().size();
    bool grabbed = count > 0;
    for (int j = 0; j != count; ++j) {
        auto *part = new ScreenShotPart(nullptr, hideApp, j);
        ScreenShotPart::_screenShotParts.append(part);
        if (part->screenImage().isNull()) grabbed = false;
    }
    if (!grabbed) {
        LOG_W("screen capture: a screen could not be grabbed, the capture ends");
        if (!ScreenShotPart::_screenShotParts.isEmpty()) {
            ScreenShotPart::_screenShotParts.front()->exit();
        } else if (hideApp) {
            if (ScreenShotHost *host = Chat::screenShotHost()) host->showMainWindow();
        }
        return;
    }
    for (ScreenShotPart *part : ScreenShotPart::_screenShotParts) part->show();
}

} // namespace ScreenShotStarter
