#pragma once

// The title bar in a main window of recording fakes, for the title tests and the title
// gallery: the window's parts are FakeWindowScreens' but the title bar is the real
// TitleWidget; the media resources lend the test art of titleart.qrc (the window buttons'
// pictures are there under the names the program loads); the boxes and the history
// registry record. The world puts the bar into each of its visibility states.

#include "app/BackgroundWidget.h"
#include "app/WindowBoxes.h"
#include "app/title.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "support/ShownWindow.h"
#include "support/TestLayerBox.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/FakeMediaResources.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLatin1String>
#include <QtTest>

#include <memory>

namespace TestSupport {

// ":/test/titleart/<name>.png", or its "@2x" twin with the display's ratio on a high-density
// display.
inline QPixmap titleTestArt(const QString &name) {
    const QString base = QStringLiteral(":/test/titleart/") + name;
    if (!cRetina()) return QPixmap(base + QStringLiteral(".png"));
    QPixmap picture(base + QStringLiteral("@2x.png"));
    picture.setDevicePixelRatio(cRetinaFactor());
    return picture;
}

class TitleScreens : public FakeWindowScreens {
public:
    using FakeWindowScreens::FakeWindowScreens;
    TitleBar *createTitle(QWidget *parent) override {
        return new TitleWidget(parent, qobject_cast<TWindow *>(parent->window()));
    }
};

// The window's click on a button that the test does not show on screen.
inline void clickButton(Button *button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
}

// The states of the bar's visibility table.
enum class TitleState { Wide, Narrow, NarrowSettings, NarrowChoosing, Locked };

inline const char *titleStateName(TitleState state) {
    switch (state) {
    case TitleState::Wide: return "wide";
    case TitleState::Narrow: return "narrow";
    case TitleState::NarrowSettings: return "narrow with settings";
    case TitleState::NarrowChoosing: return "narrow and choosing";
    case TitleState::Locked: return "locked";
    }
    return "";
}

struct TitleWorld {
    CallLog log;
    FakeMediaResources media{&log};
    ScopedMediaResources useMedia{&media};
    TitleScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    FakeHistoryRegistry histories{&log};
    ScopedHistoryRegistry useHistories{&histories};
    std::unique_ptr<ShownWindow> shown;
    TWindow *window = nullptr;

    // The window with its main content, or (`main` false) with the sign-in steps.
    explicit TitleWorld(bool main = true) {
        media.title = titleTestArt(QStringLiteral("title_icon_20"));
        media.upgrade = titleTestArt(QStringLiteral("upgrade"));
        media.inform = titleTestArt(QStringLiteral("inform"));
        shown = std::make_unique<ShownWindow>(main);
        window = shown->window.get();
        log.clear();
    }
    ~TitleWorld() {
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Xmpp::server().functionInfo.tokenLogin.clear();
        Xmpp::server().functionInfo.topArticle = false;
        Xmpp::server().functionInfo.workspace = false;
        cSetHasPasscode(false);
        cSetSecurityMode(false);
        cSetTestMode(false);
        cSetConfigScale(cRealScale());
    }

    TitleWidget *title() const { return static_cast<TitleWidget *>(window->getTitle()); }
    FakeMain *main() const { return static_cast<FakeMain *>(window->mainWidget()); }

    // Server switches: a token platform, and the top-article and workspace switches.
    static void setSwitches(bool token, bool topArticle, bool workspace) {
        Xmpp::server().functionInfo.tokenLogin =
            token ? QStringLiteral("viverorevedezaded") : QString();
        Xmpp::server().functionInfo.topArticle = topArticle;
        Xmpp::server().functionInfo.workspace = workspace;
    }

    // The window wide (its default width) or narrow (below the wide-mode width).
    // On an X server with a window manager, the size of the window's first showing can be
    // reported after the resize asked here and put the window back into its old mode for a
    // moment: wait until the new size has held for a while, the server answered in between.
    void setWide(bool wide) {
        const int width = wide ? int(st::wndDefWidth) : int(st::wndMinWidth);
        window->resize(width, window->height());
        const bool x11 = (QGuiApplication::platformName() == QLatin1String("xcb"));
        QElapsedTimer held;
        held.start();
        QDeadlineTimer deadline(5000);
        do {
            if (x11) QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (window->width() != width) held.restart();
        } while (!deadline.hasExpired() &&
                 (window->width() != width || (x11 && held.elapsed() < 300)));
    }

    void enter(TitleState state) {
        setWide(state == TitleState::Wide);
        if (main()) main()->selecting = (state == TitleState::NarrowChoosing);
        if (state == TitleState::NarrowSettings) {
            Xmpp::setSelf(QStringLiteral("me")); // the settings page opens for a signed-in user
            window->showSettings();
            Xmpp::setSelf(QString());
        }
        if (state == TitleState::Locked) window->setupPasscode(false);
        title()->updateBackButton();
    }

    // The box on top of the window's layer, or null.
    LayeredWidget *currentBox() const {
        BackgroundWidget *host = window->layerHost();
        return host ? host->currentBox() : nullptr;
    }
    // It, described: "confirm <text>", "inform <text>", "tips <text>", a test box by its name
    // (the navigation's fake makes those), or "none".
    QString layerBox() const {
        LayeredWidget *box = currentBox();
        if (!box) return QStringLiteral("none");
        if (auto *confirm = qobject_cast<ConfirmBox *>(box)) {
            return (confirm->informative() ? QStringLiteral("inform ")
                                           : QStringLiteral("confirm ")) +
                   confirm->message().text().plainText();
        }
        if (auto *tips = qobject_cast<TipsMessageBox *>(box))
            return QStringLiteral("tips ") + tips->message().text().plainText();
        if (auto *test = dynamic_cast<TestLayerBox *>(box)) return test->name();
        return QStringLiteral("other");
    }

    // The visible menu buttons' names, in row order, then those folded into More at the
    // row's end (a narrow window), and the other left-hand parts.
    QString visibleLeft() const {
        QStringList parts;
        TitleWidget *bar = title();
        if (!bar->cancelButton()->isHidden()) parts << QStringLiteral("[cancel]");
        if (!bar->backButton()->isHidden()) parts << QStringLiteral("[back]");
        for (FlatButton *button : bar->menuButtons()) {
            if (!button->isHidden()) parts << button->objectName();
        }
        for (FlatButton *button : bar->foldedButtons()) parts << button->objectName();
        return parts.join(QLatin1Char(' '));
    }
};

} // namespace TestSupport
