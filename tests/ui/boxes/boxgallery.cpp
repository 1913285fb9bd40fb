// The common boxes on the real main window's modal layer, one by name, for a person to look
// at and for the check on a real X server. Runs on the real clock with the real animation
// timer, in a temporary working folder, in a 1000 × 700 window.
//
//   ui_boxes_gallery <name> [--shot <file.png> [--after <ms>]] [--stepped]
//
// Names: confirm, inform, resend, link, tips, blocking, pixmap, waiting, photo, file, list.
// With --shot it waits (400 ms by default: the 200 ms fade and some), saves a picture of
// the window and quits. Without it, it reports on standard output, a line each, once shown:
// "geometry window x y w h", "geometry box x y w h" and, for the question boxes,
// "geometry button x y w h" (on the screen), "ready"; then "closed" when the box reports its
// closing and "destroyed" when the layer has deleted it; it runs until it is ended. With --stepped
// the animations follow a clock of its own that stands still until a line "step <ms>" on standard
// input moves it on ("stepped <ms>" once the frame is done), so that a driver sees the fades
// at chosen moments.

#include "app/PlaceholderScreens.h"
#include "app/WindowBoxLayer.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "lang/lang.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/FileSendPreviewBox.h"
#include "ui/boxes/PhotoSendPreviewBox.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/boxes/ShowQPixmapBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/boxes/WaitingBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QImage galleryPhoto() {
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(240, 200, 140));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(60, 120, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(320, 520), 420, 200);
    return image;
}

QPixmap galleryCode() {
    QPixmap code(160, 160);
    code.fill(Qt::white);
    QPainter p(&code);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (((x * 7 + y * 13) ^ (x * y)) % 3 == 0)
                p.fillRect(x * 10, y * 10, 10, 10, Qt::black);
        }
    }
    return code;
}

// A list of members under the blue title.
class MembersBox : public ItemListBox {
public:
    MembersBox() : ItemListBox(st::boxScroll) {
        auto *inner = new QWidget();
        auto *column = new QVBoxLayout(inner);
        for (int i = 1; i <= 30; ++i) {
            column->addWidget(new QLabel(QStringLiteral("Member %1").arg(i), inner));
        }
        inner->resize(width(), inner->sizeHint().height());
        init(inner);
        prepare();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Painter p(this);
        if (paint(p)) return;
        paintTitle(p, QStringLiteral("Members"), QStringLiteral("30"));
    }
};

// "x y w h" of the widget on the screen.
QString placeOnScreen(QWidget *widget) {
    const QRect r(widget->mapToGlobal(QPoint()), widget->size());
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

LayeredWidget *makeBox(const QString &name, const QString &folder, bool *hold) {
    *hold = false;
    if (name == "confirm") {
        return new ConfirmBox(QStringLiteral("Delete this chat? Its messages cannot be recovered."),
                              QStringLiteral("Delete"));
    }
    if (name == "inform") {
        return new InformBox(QStringLiteral("The file was saved to your Downloads folder."));
    }
    if (name == "resend") {
        return new ResendComfirmBox(lang(lng_resend_title), lang(lng_box_ok), lang(lng_cancel));
    }
    if (name == "link") return new ConfirmLinkBox(QStringLiteral("https://example.org/x"));
    if (name == "tips") return new TipsMessageBox(QStringLiteral("open test mode"), false);
    // The report of friend requests sent, as the directory boxes write it.
    if (name == "requested") {
        return new TipsMessageBox(
            QString(lng_public_request_friend_list(lt_list, QString())).trimmed() +
                QStringLiteral("\nSales - Ben\nEngineering - Cleo"),
            QString());
    }
    if (name == "blocking") {
        *hold = true;
        return new TipsMessageBox(lang(lng_upgrading_db_box), true);
    }
    if (name == "pixmap") return new ShowQPixmapBox(galleryCode());
    if (name == "waiting") {
        *hold = true;
        return new WaitingBox();
    }
    if (name == "photo") return new PhotoSendPreviewBox(galleryPhoto(), nullptr, nullptr);
    if (name == "file") {
        const QString path = folder + QStringLiteral("/quarterly-report.pdf");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.resize(1572864);
        return new FileSendPreviewBox(path, nullptr, nullptr);
    }
    if (name == "list") return new MembersBox();
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: ui_boxes_gallery <name> [--shot <file.png> [--after <ms>]]\n");
        return 2;
    }
    const QString name = args.at(1);
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = (shotAt > 0 && shotAt + 1 < args.size()) ? args.at(shotAt + 1) : QString();
    const int afterAt = args.indexOf(QStringLiteral("--after"));
    const int after =
        (afterAt > 0 && afterAt + 1 < args.size()) ? args.at(afterAt + 1).toInt() : 400;

    const bool stepped = args.contains(QStringLiteral("--stepped"));
    FakeClock clock;
    std::unique_ptr<ScopedClock> useClock;
    if (stepped) useClock = std::make_unique<ScopedClock>(&clock);

    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    int result = 0;
    {
        FakeMediaServices media;
        ScopedMediaServices useMedia(&media);
        PlaceholderScreens screens;
        setWindowScreens(&screens);
        WindowBoxLayer boxLayer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&boxLayer);
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        window.setupMain(false);
        window.resize(1000, 700);
        window.firstShow();

        bool hold = false;
        QPointer<LayeredWidget> box = makeBox(name, QDir::currentPath(), &hold);
        if (!box) {
            std::fprintf(stderr, "no box named %s\n", qPrintable(name));
            result = 2;
        } else {
            QObject::connect(box, &LayeredWidget::closed, [] { report(QStringLiteral("closed")); });
            QObject::connect(box, &QObject::destroyed, [] { report(QStringLiteral("destroyed")); });
            auto *input = new QSocketNotifier(0, QSocketNotifier::Read, &window);
            input->setEnabled(stepped);
            QObject::connect(input, &QSocketNotifier::activated, [&clock] {
                char line[64] = {};
                if (!std::fgets(line, sizeof(line), stdin)) return;
                const QString command = QString::fromLatin1(line).trimmed();
                if (!command.startsWith(QLatin1String("step "))) return;
                const int ms = command.mid(5).toInt();
                clock.advance(uint64(ms));
                anim::manager()->timeout();
                QCoreApplication::processEvents();
                report(QStringLiteral("stepped %1").arg(ms));
            });
            Ui::showLayer(box, false, hold);
            if (!shot.isEmpty()) {
                QTimer::singleShot(after, &window, [&window, shot] {
                    window.grab().save(shot);
                    QCoreApplication::quit();
                });
            } else {
                auto *poll = new QTimer(&window);
                QObject::connect(poll, &QTimer::timeout, [&window, poll, box] {
                    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
                    poll->stop();
                    report(QStringLiteral("geometry window ") + placeOnScreen(&window));
                    if (box) {
                        report(QStringLiteral("geometry box ") + placeOnScreen(box));
                        if (auto *question = qobject_cast<ConfirmBox *>(box)) {
                            report(QStringLiteral("geometry button ") +
                                   placeOnScreen(question->confirmButton()));
                        }
                    }
                    report(QStringLiteral("ready"));
                });
                poll->start(20);
            }
            result = app.exec();
        }
        window.hideLayer(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::setWnd(nullptr);
        Ui::setBoxLayer(before);
        setWindowScreens(nullptr);
    }
    anim::stopManager();
    return result;
}
