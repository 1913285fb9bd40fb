// The settings page of a made-up own account on the real main window, for a person to look at
// and for the checks on a real X server. Real media (icons, the sprite sheet), a temporary
// working folder, a 1000 × 800 window with the page slid in.
//
//   settings_gallery [--shot <file.png>] [--after <ms>] [--hover <ms>] [--scroll <px>]
//                    [--scale 100|200]
//
// The own account u13800001234 is "Ann Example" in Hangzhou with a remark, three labels
// "a", "b" and "c" and 1.5 MB of its 2 GB cloud capacity used; it signed in with a password
// (the saved-password block shows). With --hover the mouse moves onto the photo that many ms
// after the page shows; --scroll scrolls the page down by that many pixels. With --shot the window
// is saved --after ms (400 by default) after the start and the gallery quits; without it, it runs
// until ended. Once the page is shown it reports, in screen coordinates, "column <x>" (the left of
// the page's column), "header <y> <title>" for each section header (the top of its row), "photo <x>
// <y> <w> <h>", then "ready".

#include "app/AppResources.h"
#include "app/PlaceholderScreens.h"
#include "app/WindowBoxLayer.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/BoxUpdates.h"
#include "core/settings.h"
#include "lang/langresources.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Peers.h"
#include "settings/SettingsInner.h"
#include "settings/SettingsScreens.h"
#include "settings/SettingsWidget.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>

using namespace TestSupport;

namespace {

void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Online, with no update running.
class GalleryPageUpdates : public BoxUpdates {
public:
    int updatingState() const override { return 0; }
    void startUpdateCheck(bool, bool) override {}
    void unpackLocalPackage(const QString &) override {}
    void changeTestMode() override {}
    void quit() override {}
    bool internetAvailable() const override { return true; }
    bool connected() const override { return true; }
    QString providerName() const override { return QString(); }
    QString guideAddress() const override { return QString(); }
    void openAddress(const QString &, std::function<void(bool)>) override {}
};

} // namespace

int main(int argc, char **argv) {
    const QStringList given = [argc, argv] {
        QStringList list;
        for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const auto option = [&given](const char *name) {
        const int at = given.indexOf(QLatin1String(name));
        return (at > 0 && at + 1 < given.size()) ? given.at(at + 1) : QString();
    };
    if (option("--scale") == QLatin1String("200")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    const QString shot = option("--shot");
    const int after = option("--after").isEmpty() ? 400 : option("--after").toInt();
    const int hover = option("--hover").isEmpty() ? -1 : option("--hover").toInt();
    const int scrollTo = option("--scroll").toInt();

    InitOpenSSL openSSL;
    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    langInitResources();
    cSetLang(0);
    cSetWideMode(true);
    cSetAskDownloadPath(false);
    cSetDownloadPath(QStringLiteral("tmp"));
    int result = 0;
    {
        App::BuiltInMedia media;
        media.initMedia();
        FakePeerEnvironment peers;
        ScopedPeerEnvironment usePeers(&peers);
        const QString name = QStringLiteral("u13800001234");
        Xmpp::setSelf(name);
        Xmpp::User self{name};
        self.setNickname(QStringLiteral("Ann Example"));
        self.setLocation(QStringLiteral("Hangzhou, Zhejiang"));
        self.setRemark(QStringLiteral("Works on the desktop client; back on Monday."));
        self.setLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        Xmpp::User *stored = Xmpp::peerData()->addUser(&self, false);
        stored->setCurrentCapacitySingleTotal(1572864);
        stored->setMaxCapacitySingleTotal(2147483648ULL);
        XmppStorage::AccountManager::shareInstance()->addAcount(name, 0);
        XmppStorage::AccountManager::shareInstance()->updateUserLoginType(
            name, Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD);

        PlaceholderScreens placeholders;
        SettingsScreens screens(&placeholders);
        setWindowScreens(&screens);
        GalleryPageUpdates updates;
        BoxUpdates *updatesBefore = setBoxUpdates(&updates);
        WindowBoxLayer boxLayer;
        Ui::BoxLayer *layerBefore = Ui::setBoxLayer(&boxLayer);
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        window.setupMain(false);
        window.resize(1000, 800);
        window.firstShow();
        window.showSettings();

        const auto page = [&window]() -> SettingsInner * {
            auto *host = dynamic_cast<SettingsWidget *>(window.settingsWidget());
            return host ? host->inner() : nullptr;
        };
        if (hover >= 0) {
            QTimer::singleShot(int(st::slideDuration) + 50 + hover, &window, [page] {
                if (SettingsInner *inner = page()) {
                    const QPoint at = inner->photoArea().center();
                    QMouseEvent move(QEvent::MouseMove, at, inner->mapToGlobal(at), Qt::NoButton,
                                     Qt::NoButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(inner, &move);
                }
            });
        }
        QTimer::singleShot(int(st::slideDuration) + 50, &window, [&window, page, scrollTo] {
            SettingsInner *inner = page();
            if (!inner) {
                say(QStringLiteral("no page"));
                return;
            }
            if (scrollTo > 0) {
                auto *host = static_cast<SettingsWidget *>(window.settingsWidget());
                host->scrollArea()->scrollToY(scrollTo);
            }
            const QPoint column = inner->mapToGlobal(QPoint(inner->columnLeft(), 0));
            say(QStringLiteral("column %1").arg(column.x()));
            for (const SettingsInner::Header &header : inner->headers()) {
                const QPoint at = inner->mapToGlobal(QPoint(0, header.top));
                say(QStringLiteral("header %1 %2").arg(at.y()).arg(header.title));
            }
            const QRect photo = inner->photoArea();
            const QPoint at = inner->mapToGlobal(photo.topLeft());
            say(QStringLiteral("photo %1 %2 %3 %4")
                    .arg(at.x())
                    .arg(at.y())
                    .arg(photo.width())
                    .arg(photo.height()));
            say(QStringLiteral("ready"));
        });
        if (!shot.isEmpty()) {
            QTimer::singleShot(after, &window, [&window, shot] {
                window.grab().save(shot);
                QCoreApplication::quit();
            });
        }
        result = app.exec();
        window.hideSettings(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::setWnd(nullptr);
        Ui::setBoxLayer(layerBefore);
        setBoxUpdates(updatesBefore);
        setWindowScreens(nullptr);
        Xmpp::peerData()->clear();
        media.deinitMedia(true);
    }
    anim::stopManager();
    return result;
}
