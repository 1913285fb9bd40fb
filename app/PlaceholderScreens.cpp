/*
 * Supplies the window's screens and what its title bar opens when nothing richer is registered.
 * The sign-in and main screens paint a heading and one line through a shared function, and many of
 * their other calls do nothing; the main screen also queues the chat list's load when it is
 * started. The title navigation asks a registered maker for a box first and otherwise falls back
 * to a plain one, or to a log line and null. The makers are file-wide variables, so one
 * registration serves every navigation object.
 */
#include "app/PlaceholderScreens.h"

#include "app/appaccessors.h"
#include "app/passcodewidget.h"
#include "app/title.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/taskqueue.h"
#include "core/version.h"
#include "files/DataTasks.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <utility>

void placeholderPaintHeading(QWidget *widget, const QString &line) {
    Painter p(widget);
    p.fillRect(widget->rect(), st::wndBG->brush);
    // The heading's rectangle ends at this height and the line starts st::introSkip below it: in a
    // widget 600 high, the heading's bottom edge is at 200 and the line's top at 200 plus the
    // skip.
    const int middle = widget->height() / 3;
    p.setFont(st::introHeaderFont);
    p.setPen(st::introColor);
    const QRect heading(0, middle - st::introHeaderFont->height, widget->width(),
                        st::introHeaderFont->height);
    p.drawText(heading, Qt::AlignCenter, lang(lng_app_title));
    p.setFont(st::introFont);
    const QRect below(0, middle + st::introSkip, widget->width(), st::introFont->height);
    p.drawText(below, Qt::AlignCenter, line);
}

namespace {

AboutBoxMaker aboutBoxMaker = nullptr;
PasscodeBoxMaker passcodeBoxMaker = nullptr;

// The sign-in screen of a program without sign-in steps: it says so.
class PlaceholderIntro : public IntroScreen {
public:
    explicit PlaceholderIntro(QWidget *parent) : IntroScreen(parent) {}

    // The pixmap and the flag are ignored: the screen appears at once, so there is no animation
    // for stopAnimation to end.
    void animShow(const QPixmap &, bool) override { show(); }
    void stopAnimation() override {}
    void onIntroNext() override {}

protected:
    void paintEvent(QPaintEvent *) override {
        placeholderPaintHeading(this,
                                QStringLiteral("Signing in is not available in this program."));
    }
};

// The worker of the chat list's loads ends after this much idle time.
constexpr int kPlaceholderLoadIdleMs = 5000;

// Questions about the history, idleness or overlap get false, and requests about chats, links and
// bots are ignored, so callers need no special case for this screen.
class PlaceholderMain : public MainScreen {
public:
    explicit PlaceholderMain(QWidget *parent)
        : MainScreen(parent), _loads(this, kPlaceholderLoadIdleMs) {}

    void animShow(const QPixmap &, bool) override { show(); }
    void stopAnimation() override {}
    void initConnection() override {}
    void activate() override {
        show();
        setFocus();
    }
    // The chat list's first load: the registries from the account's databases, then the
    // fetch of the session's data. The chats it reads are not shown.
    void start() override { _loads.addTask(new DialogLoadTask(true, nullptr)); }
    void destroyData() override {}
    void repaintDialogs() override { update(); }
    void updateOnline(bool) override {}
    void windowShown() override {}
    bool historyIsActive() const override { return false; }
    void historyWasRead() override {}
    bool isIdle() const override { return false; }
    void checkIdleFinish() override {}
    bool contentOverlapped(const QRect &) const override { return false; }
    void updateWideMode() override {}
    void sendBotCommand(const QString &, const QString &) override {}
    void insertBotCommand(const QString &) override {}
    void openPeerByName(const QString &, bool, const QString &) override {}
    void joinGroupByHash(const QString &) override {}
    void openLocalUrl(const QString &) override {}
    void showPeerHistory(const QString &, const QString &, bool) override {}
    void showUserOrGroupRequest() override {}
    void showTopArticle() override { placeholderMissing("top articles"); }
    void showWorkspace() override { placeholderMissing("workspace"); }

protected:
    void paintEvent(QPaintEvent *) override {
        // Read at each paint, so a changed name shows at the next repaint; with an empty name the
        // line starts at "Chats are not".
        const QString self = Xmpp::selfName();
        placeholderPaintHeading(
            this, (self.isEmpty() ? QString() : QStringLiteral("Signed in as %1. ").arg(self)) +
                      QStringLiteral("Chats are not available in this version yet."));
    }

private:
    TaskQueue _loads;
};

} // namespace

TitleBar *PlaceholderScreens::createTitle(QWidget *parent) {
    // The cast gives null when there is no parent or when its top-level window is not a TWindow,
    // and the title bar is then built with that null.
    return new TitleWidget(parent, qobject_cast<TWindow *>(parent ? parent->window() : nullptr));
}

// Returns the maker that was set before, so a caller can put it back afterwards; passing null
// brings back the box with name and version.
AboutBoxMaker setAboutBoxMaker(AboutBoxMaker maker) { return std::exchange(aboutBoxMaker, maker); }

LayeredWidget *PlaceholderTitleNavigation::aboutBox() {
    if (aboutBoxMaker) return aboutBoxMaker();
    return new InformBox(
        QStringLiteral("%1 %2").arg(lang(lng_app_title), QString::fromLatin1(appVersionStr())));
}

PasscodeBoxMaker setPasscodeBoxMaker(PasscodeBoxMaker maker) {
    return std::exchange(passcodeBoxMaker, maker);
}

// Without a registered maker `authed` is dropped uncalled and the result is null, so a caller must
// test it before use.
LayeredWidget *PlaceholderTitleNavigation::passcodeBox(std::function<void()> authed) {
    if (passcodeBoxMaker) return passcodeBoxMaker(std::move(authed));
    return missing("passcode");
}

LayeredWidget *PlaceholderTitleNavigation::missing(const char *what) {
    placeholderMissing(what);
    return nullptr;
}

void placeholderMissing(const char *what) {
    LOG_I(QStringLiteral("Application Info: the title bar's %1 page is not built yet")
              .arg(QLatin1String(what)));
}

IntroScreen *PlaceholderScreens::createIntro(QWidget *parent) {
    return new PlaceholderIntro(parent);
}

MainScreen *PlaceholderScreens::createMain(QWidget *parent) { return new PlaceholderMain(parent); }

SettingsScreen *PlaceholderScreens::createSettings(QWidget *) { return nullptr; }

PasscodeScreen *PlaceholderScreens::createPasscode(QWidget *parent) {
    return new PasscodeWidget(parent);
}
