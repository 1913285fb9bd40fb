// The main window with its modal layer, for a person to try and for the check on a real X
// server: the main screen is a row of buttons that each open a box of another size and
// colour on the layer (over any open one, which waits below it), and a click on a box opens
// the next size over it. Escape closes the top box, a click beside it the whole layer; the
// window is dragged by its title strip. Runs on the real clock with the real animation timer,
// in a temporary working folder.
//
// It reports on standard output, a line each: "window <id>" and "title x y w h" (within the
// window) once shown, "ready", every box's calls ("box2.showDone", "box2.destroyed"), and "wide 0"
// or "wide 1" when the wide mode changes. "--stack N" opens N boxes at once, each over the last.

#include "app/PlaceholderScreens.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "support/TempWorkingDir.h"
#include "support/TestLayerBox.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace TestSupport;

namespace {

void galleryReport(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct BoxKind {
    QSize size;
    QColor color;
};

// Large to small, so that the box below shows around the one on top.
const BoxKind kGalleryBoxes[] = {
    {QSize(480, 320), QColor(200, 60, 60)},
    {QSize(360, 240), QColor(60, 160, 60)},
    {QSize(240, 160), QColor(60, 60, 200)},
};

int galleryBoxCount = 0;

// Opens a box of the kind over the layer; a click on it opens the next kind over it.
void openGalleryBox(int kind) {
    const BoxKind &k = kGalleryBoxes[kind % 3];
    auto *box =
        new TestLayerBox(nullptr, QStringLiteral("box%1").arg(++galleryBoxCount), k.size, k.color);
    box->report = galleryReport;
    box->onClick = [kind] { QTimer::singleShot(0, [kind] { openGalleryBox(kind + 1); }); };
    App::wnd()->replaceLayer(box);
}

// The shell's placeholder content with a row of buttons over it.
class GalleryScreens : public PlaceholderScreens {
public:
    MainScreen *createMain(QWidget *parent) override {
        MainScreen *main = PlaceholderScreens::createMain(parent);
        auto *row = new QHBoxLayout(main);
        row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        const char *names[] = {"Large box", "Medium box", "Small box"};
        for (int kind = 0; kind < 3; ++kind) {
            auto *button = new QPushButton(QString::fromLatin1(names[kind]), main);
            QObject::connect(button, &QPushButton::clicked, [kind] { openGalleryBox(kind); });
            row->addWidget(button);
        }
        return main;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int stack = 0;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--stack"));
    if (at >= 0 && at + 1 < args.size()) stack = args.at(at + 1).toInt();

    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    GalleryScreens screens;
    setWindowScreens(&screens);
    int result = 0;
    {
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        cSetWideMode(window.width() >= int(st::wideModeWidth));
        bool wide = cWideMode();
        QObject::connect(&window, &TWindow::resized, [&wide] {
            if (cWideMode() == wide) return;
            wide = cWideMode();
            galleryReport(QStringLiteral("wide %1").arg(wide ? 1 : 0));
        });
        window.setupMain(false);
        window.firstShow();
        for (int i = 0; i < stack; ++i) openGalleryBox(i);

        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&window, poll] {
            if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
            poll->stop();
            QWidget *title = window.getTitle();
            const QPoint topLeft = title->mapTo(&window, QPoint(0, 0));
            galleryReport(QStringLiteral("window %1").arg(window.winId()));
            galleryReport(QStringLiteral("title %1 %2 %3 %4")
                              .arg(topLeft.x())
                              .arg(topLeft.y())
                              .arg(title->width())
                              .arg(title->height()));
            galleryReport(QStringLiteral("ready"));
        });
        poll->start(20);
        result = app.exec();
        App::setWnd(nullptr);
    }
    setWindowScreens(nullptr);
    anim::stopManager();
    return result;
}
