// The screen capture as the main content starts it, on a window of its own: Alt+F1 captures
// at once, Alt+F2 hides the window first, Alt+F3 puts the desktop on the clipboard and into
// the photo send preview. For a person, and for pictures on an X server: it prints "ready"
// once shown, "capture <n dialogs>" when the dialogs are up, "hide" and "show" for the
// window, and "upload <width>x<height>" for an image the chat screen would send.

#include "app/AppResources.h"
#include "chat/ScreenShotHost.h"
#include "chat/ScreenShotPart.h"
#include "chat/ScreenShotStarter.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class GalleryWindow final : public QWidget, public ScreenShotHost {
public:
    GalleryWindow() {
        auto *layout = new QVBoxLayout(this);
        auto *text = new QLabel(QStringLiteral("Alt+F1: capture\nAlt+F2: capture without this "
                                               "window\nAlt+F3: the whole desktop"),
                                this);
        layout->addWidget(text);
        setStyleSheet(QStringLiteral("background: #dde8f0"));
    }

    bool contentExists() const override { return true; }
    void hideMainWindow() override {
        report(QStringLiteral("hide"));
        hide();
    }
    void showMainWindow() override {
        report(QStringLiteral("show"));
        show();
    }
    void uploadImage(const QImage &image) override {
        report(QStringLiteral("upload %1x%2").arg(image.width()).arg(image.height()));
    }
    QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool, const QString &,
                               const QString &peerId) override {
        report(QStringLiteral("photo %1x%2 %3x%4 to %5")
                   .arg(full.width())
                   .arg(full.height())
                   .arg(thumb.width())
                   .arg(thumb.height())
                   .arg(peerId));
        return QString();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        const int type = ScreenShotStarter::screenShotTypeForKey(e->key(), e->modifiers());
        if (type < 0) return QWidget::keyPressEvent(e);
        ScreenShotStarter::startScreenShot(DBIScreenShotType(type));
        QTimer::singleShot(200, [] {
            if (!ScreenShotPart::_screenShotParts.isEmpty()) {
                report(QStringLiteral("capture %1").arg(ScreenShotPart::_screenShotParts.size()));
            }
        });
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();
    int result = 0;
    {
        TestSupport::FakeBoxLayer layer(QSize(700, 500));
        TestSupport::ScopedBoxLayer useLayer(&layer);
        layer.window.move(40, 40);
        GalleryWindow window;
        Chat::setScreenShotHost(&window);
        // A preview box (confirm, or the whole desktop) opens on the layer's own window.
        auto *boxes = new QTimer(&window);
        QObject::connect(boxes, &QTimer::timeout, [&layer] {
            if (layer.current && !layer.window.isVisible()) layer.window.show();
        });
        boxes->start(100);
        window.resize(360, 120);
        window.move(20, 20);
        window.show();
        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&window, poll] {
            if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
            poll->stop();
            window.activateWindow();
            report(QStringLiteral("ready"));
        });
        poll->start(20);
        result = app.exec();
        if (!ScreenShotPart::_screenShotParts.isEmpty()) {
            ScreenShotPart::_screenShotParts.front()->exit();
        }
        Chat::setScreenShotHost(nullptr);
    }
    media.deinitMedia(true);
    anim::stopManager();
    return result;
}
