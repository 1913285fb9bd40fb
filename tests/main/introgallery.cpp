// The sign-in screen's country and server fields and the phone number beside them on the real
// main window, and the country chooser on the window's modal layer, for a person to look at
// and for the check on a real X server. Runs on the real clock with the real animation timer,
// in a temporary working folder, in a 1000 × 700 window.
//
//   main_introgallery [--chooser | --signup] [--shot <file.png> [--after <ms>]]
//
// The country field starts at China. A press on it opens the chooser (--chooser opens it at
// start); the chosen country goes to the field, which closes the chooser, and its calling code
// to the phone number, which shows that country's digit groups.
//
// With --shot it waits (600 ms by default: the chooser's 200 ms fade and some), saves a
// picture of the window and quits. Without it, it reports on standard output, a line each:
// "geometry window|country|server x y w h" (on the screen) and "ready" once the window shows;
// for each chooser "opened", "geometry box|list x y w h" (the list's visible part) and
// "shown <count> <first keys>" once it has faded in, "shown ..." again at every change of its
// query, "chosen <key>" and "destroyed"; then "country <text>" of the field. It runs until
// it is ended.
//
// --signup shows the sign-in screen itself at the sign-up data step instead, painted with the
// program's own media (sprite sheet, icons, default avatars) as the program paints it, and
// reports "geometry photo|choice|next x y w h" before "ready".

#include "app/AppResources.h"
#include "app/PlaceholderScreens.h"
#include "app/WindowBoxLayer.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/phonenumbers.h"
#include "main/intro/countryinput.h"
#include "main/intro/countryselectbox.h"
#include "main/intro/introsignup.h"
#include "main/intro/introwidget.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/phonenumberparse.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportGeometry(const QString &name, QWidget *w, QRect r = QRect()) {
    if (r.isNull()) r = w->rect();
    const QPoint global = w->mapToGlobal(r.topLeft());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(r.width())
               .arg(r.height()));
}

void reportShown(CountrySelectInner *list) {
    QStringList keys;
    for (const CountryInfo *info : list->shown()) {
        if (keys.size() == 5) break;
        keys << QString::fromLatin1(info->iso2);
    }
    report(QStringLiteral("shown %1 %2").arg(list->shown().size()).arg(keys.join(' ')).trimmed());
}

// The sign-in screen's part under test: the country field over the phone number, the server
// field under them, on the screen's grey.
class IntroPage : public QWidget {
public:
    explicit IntroPage(QWidget *parent)
        : QWidget(parent),
          country(this, st::introCountry),
          phone(this, st::inpIntroPhone),
          server(this, st::introCountry) {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(230, 234, 237));
        setPalette(palette);
        setAutoFillBackground(true);
        country.move(100, 100);
        phone.setGeometry(100, country.y() + country.height() + 4, 300, 40);
        server.move(100, phone.y() + phone.height() + 24);
        QObject::connect(&country, &CountryInput::codeChanged, &phone,
                         &PhonePartInput::onChooseCode);
        country.installEventFilter(this);
    }

    CountryInput country;
    PhonePartInput phone;
    EnterpriseInput server;
    std::function<void()> pressed;

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o == &country && e->type() == QEvent::MouseButtonPress && pressed) pressed();
        return false;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = (shotAt > 0 && shotAt + 1 < args.size()) ? args.at(shotAt + 1) : QString();
    const int afterAt = args.indexOf(QStringLiteral("--after"));
    const int after =
        (afterAt > 0 && afterAt + 1 < args.size()) ? args.at(afterAt + 1).toInt() : 600;
    const bool chooserAtStart = args.contains(QStringLiteral("--chooser"));
    const bool signup = args.contains(QStringLiteral("--signup"));

    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    Ui::PhoneNumberParser *parserBefore = Ui::setPhoneNumberParser(&phoneNumberParse);
    int result = 0;
    {
        // The sign-up step paints the sprite sheet and the icons: the program's own media.
        App::BuiltInMedia builtIn;
        FakeMediaServices media;
        std::unique_ptr<ScopedMediaServices> useMedia;
        if (signup) builtIn.initMedia();
        else useMedia = std::make_unique<ScopedMediaServices>(&media);
        PlaceholderScreens screens;
        setWindowScreens(&screens);
        WindowBoxLayer boxLayer;
        Ui::BoxLayer *layerBefore = Ui::setBoxLayer(&boxLayer);
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        window.setupMain(false);
        window.resize(1000, 700);

        IntroPage page(window.body());
        page.setGeometry(0, int(st::titleHeight), 1000, 700 - int(st::titleHeight));
        page.country.onChooseCountry(QStringLiteral("CN"));
        page.show();
        page.raise();
        std::unique_ptr<IntroWidget> intro;
        IntroSignup *dataStep = nullptr;
        if (signup) {
            page.hide();
            intro = std::make_unique<IntroWidget>(window.body(), &window);
            intro->onIntroSignup();
            intro->animStep_stage(1000);
            intro->setPhone(QStringLiteral("138 0013 8000"));
            intro->setRegisterId(QStringLiteral("R-7"));
            intro->setRegisterUsername(QStringLiteral("u13800138000"));
            intro->onIntroNext();
            intro->animStep_stage(1000);
            dataStep = qobject_cast<IntroSignup *>(intro->stage(4));
            intro->raise();
        }
        window.firstShow();

        const bool reporting = shot.isEmpty();
        auto open = [&page, reporting] {
            auto *box = new CountrySelectBox();
            QObject::connect(box, &CountrySelectBox::countryChosen, &page.country,
                             [&page, reporting](const QString &iso) {
                                 if (reporting) report(QStringLiteral("chosen ") + iso);
                                 page.country.onChooseCountry(iso);
                                 if (reporting)
                                     report(QStringLiteral("country ") + page.country.text());
                             });
            if (reporting) {
                QObject::connect(box->searchField(), &InputField::changed, box,
                                 [box] { reportShown(box->inner()); });
                QObject::connect(box, &QObject::destroyed,
                                 [] { report(QStringLiteral("destroyed")); });
                QPointer<CountrySelectBox> guard(box);
                QTimer::singleShot(500, box, [guard] {
                    if (!guard) return;
                    report(QStringLiteral("opened"));
                    reportGeometry(QStringLiteral("box"), guard);
                    ScrollArea *area = guard->scrollArea();
                    reportGeometry(QStringLiteral("list"), area);
                    reportShown(guard->inner());
                });
            }
            Ui::showLayer(box);
        };
        page.pressed = open;
        if (chooserAtStart) open();

        if (!reporting) {
            QTimer::singleShot(after, &window, [&window, shot] {
                window.grab().save(shot);
                QCoreApplication::quit();
            });
        } else {
            auto *poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, [&window, &page, poll, dataStep] {
                if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
                poll->stop();
                reportGeometry(QStringLiteral("window"), &window);
                if (dataStep) {
                    reportGeometry(QStringLiteral("photo"), dataStep, dataStep->photoRect());
                    reportGeometry(QStringLiteral("choice"), dataStep, dataStep->choiceRect());
                    reportGeometry(QStringLiteral("next"), dataStep->nextButton());
                }
                reportGeometry(QStringLiteral("country"), &page.country);
                reportGeometry(QStringLiteral("server"), &page.server);
                report(QStringLiteral("ready"));
            });
            poll->start(20);
        }
        result = app.exec();
        intro.reset();
        window.hideLayer(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::setWnd(nullptr);
        Ui::setBoxLayer(layerBefore);
        setWindowScreens(nullptr);
        if (signup) builtIn.deinitMedia(true);
    }
    Ui::setPhoneNumberParser(parserBefore);
    anim::stopManager();
    return result;
}
