/*
 * A provider hands one shared CallLog pointer to the title bar and to the screens it creates, so
 * calls on different parts land in a single sequence and a test can check their order across
 * parts. The screens get their common recording from one template that puts the part's name in
 * front, while the title bar writes its prefix itself. Commands to the main screen are logged; its
 * queries answer from public fields that the test sets and leave no line. The log is borrowed
 * throughout and written to even by destructors, so it has to outlive the provider's widgets as
 * well as the provider.
 */
#pragma once

// The window's parts as recording fakes: each call and each destruction goes to a CallLog as
// "<part>.<call>" ("intro.animShow back", "main.destroyData", "settings.destroyed"; "main.grab"
// when a picture of it is taken). The provider makes them on the window's request (and says
// so: "create intro"); without a settings page or a lock screen when told so.

#include "app/WindowScreens.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

// Stands outside the FakeScreen template because its base is TitleBar, so each line here spells
// out the "title." prefix. A new override must do the same to stay recognisable in the log.
class FakeTitle : public TitleBar {
public:
    FakeTitle(QWidget *parent, CallLog *log) : TitleBar(parent), _log(log) {}
    ~FakeTitle() override { _log->add(QStringLiteral("title.destroyed")); }

    void updateBackButton() override { _log->add(QStringLiteral("title.updateBackButton")); }
    void relayout() override { _log->add(QStringLiteral("title.relayout")); }
    void updateWideMode() override { _log->add(QStringLiteral("title.updateWideMode")); }
    void updateCounter() override { _log->add(QStringLiteral("title.updateCounter")); }
    void onOrvoClicked() override { _log->add(QStringLiteral("title.onOrvoClicked")); }
    void onAbout() override { _log->add(QStringLiteral("title.onAbout")); }
    void onContacts() override { _log->add(QStringLiteral("title.onContacts")); }
    void onGroups() override { _log->add(QStringLiteral("title.onGroups")); }

private:
    CallLog *_log;
};

// The calls every fake screen records, under its name.
template <typename Base>
class FakeScreen : public Base {
public:
    FakeScreen(QWidget *parent, CallLog *log, const QString &name)
        : Base(parent), _log(log), _name(name) {}
    // The body runs before the members and Base are destroyed, so _name and _log are still usable
    // here. The line therefore comes ahead of whatever the Base destructor sets off.
    ~FakeScreen() override { record(QStringLiteral("destroyed")); }

    // The picture is ignored and nothing is animated: the screen becomes visible within the call,
    // so a test needs no waiting. The direction only changes the logged line.
    void animShow(const QPixmap &, bool back) override {
        record(back ? QStringLiteral("animShow back") : QStringLiteral("animShow"));
        // Base is a template parameter, so an unqualified show() would not be looked up in it;
        // this-> delays the lookup until Base is known.
        this->show();
    }
    void stopAnimation() override { record(QStringLiteral("stopAnimation")); }
    void setInnerFocus() override { record(QStringLiteral("setInnerFocus")); }
    // Logged as "grab", not under the method's own name, so expectations must look for "main.grab"
    // or "intro.grab".
    void grabStart() override { record(QStringLiteral("grab")); }

protected:
    // Joins name and call with a dot: "main" and "start" give "main.start". Subclasses pass the
    // bare call, without a prefix.
    void record(const QString &call) { _log->add(_name + QLatin1Char('.') + call); }

private:
    CallLog *_log;
    QString _name;
};

class FakeIntro : public FakeScreen<IntroScreen> {
public:
    FakeIntro(QWidget *parent, CallLog *log) : FakeScreen(parent, log, QStringLiteral("intro")) {}
    void onIntroNext() override { record(QStringLiteral("onIntroNext")); }
};

class FakeMain : public FakeScreen<MainScreen> {
public:
    FakeMain(QWidget *parent, CallLog *log) : FakeScreen(parent, log, QStringLiteral("main")) {}

    bool chatActive = false; // historyIsActive()
    bool idle = false;       // isIdle(), until checkIdleFinish()
    // A default QRect is null and contains nothing, so until a test sets this the content counts
    // as uncovered.
    QRect overlay;           // what its floating panels cover, global
    bool selecting = false;  // selectingPeer(): a target chooser is open
    int dialogsWidth = 0;    // dlgsWidth()
    bool loading = false;    // dialogsLoading(): the chat list is still loading
    void initConnection() override { record(QStringLiteral("initConnection")); }
    void activate() override {
        record(QStringLiteral("activate"));
        show();
    }
    void start() override { record(QStringLiteral("start")); }
    void destroyData() override { record(QStringLiteral("destroyData")); }
    void repaintDialogs() override { record(QStringLiteral("repaintDialogs")); }
    void updateOnline(bool gotOtherOffline) override {
        // The bool is formatted as a number, giving "main.updateOnline 1" or "main.updateOnline
        // 0". The other flags logged in this class read the same way.
        record(QStringLiteral("updateOnline %1").arg(gotOtherOffline));
    }
    void windowShown() override { record(QStringLiteral("windowShown")); }
    bool historyIsActive() const override { return chatActive; }
    void historyWasRead() override { record(QStringLiteral("historyWasRead")); }
    bool isIdle() const override { return idle; }
    void checkIdleFinish() override {
        record(QStringLiteral("checkIdleFinish"));
        // Ends the idle state as a side effect, so isIdle() answers false from here on until the
        // test sets the field again.
        idle = false;
    }
    bool contentOverlapped(const QRect &globalRect) const override {
        // True only when the whole rectangle lies inside the overlay. With an overlay of (0, 0,
        // 100, 100), a 20 by 20 rectangle at (10, 10) is overlapped, but one at (90, 90) that
        // sticks out is not.
        return overlay.contains(globalRect);
    }
    void updateWideMode() override { record(QStringLiteral("updateWideMode")); }
    bool selectingPeer() const override { return selecting; }
    int dlgsWidth() const override { return dialogsWidth; }
    void stopInform() override { record(QStringLiteral("stopInform")); }
    bool dialogsLoading() const override { return loading; }
    void showTopArticle() override { record(QStringLiteral("showTopArticle")); }
    void showWorkspace() override { record(QStringLiteral("showWorkspace")); }
    void sendBotCommand(const QString &command, const QString &bot) override {
        record(QStringLiteral("sendBotCommand %1 %2").arg(command, bot));
    }
    void insertBotCommand(const QString &command) override {
        record(QStringLiteral("insertBotCommand %1").arg(command));
    }
    void openPeerByName(const QString &name, bool profile, const QString &text) override {
        // "bob", true and "hi" give "main.openPeerByName bob 1 hi". An empty text still leaves the
        // space after the flag, which an exact comparison has to include.
        record(QStringLiteral("openPeerByName %1 %2 %3").arg(name).arg(profile).arg(text));
    }
    void joinGroupByHash(const QString &hash) override {
        record(QStringLiteral("joinGroupByHash %1").arg(hash));
    }
    void openLocalUrl(const QString &url) override {
        record(QStringLiteral("openLocalUrl %1").arg(url));
    }
    void showPeerHistory(const QString &peer, const QString &msgId, bool back) override {
        // An empty message id leaves two spaces in a row: peer "g1" without back gives
        // "main.showPeerHistory g1  0".
        record(QStringLiteral("showPeerHistory %1 %2 %3").arg(peer, msgId).arg(back));
    }
    void showUserOrGroupRequest() override { record(QStringLiteral("showUserOrGroupRequest")); }
    void askChatFromOutside(const QString &userName, const QString &group) override {
        record(QStringLiteral("askChatFromOutside %1 %2").arg(userName, group));
    }
    // The items it was told of, in order (the log has "main.itemReplaced" and
    // "main.itemRemoved <overview>").
    QList<QPair<HistoryItem *, HistoryItem *>> replacedItems;
    // Bare pointers, neither owned nor tracked. Once an item has been deleted its entry is good
    // only for comparing addresses and must not be dereferenced.
    QList<HistoryItem *> removedItems;
    void itemReplaced(HistoryItem *old, HistoryItem *now) override {
        record(QStringLiteral("itemReplaced"));
        replacedItems.append(qMakePair(old, now));
    }
    void itemRemoved(HistoryItem *item, bool overview) override {
        record(QStringLiteral("itemRemoved %1").arg(overview));
        removedItems.append(item);
    }
};

class FakeSettings : public FakeScreen<SettingsScreen> {
public:
    FakeSettings(QWidget *parent, CallLog *log)
        : FakeScreen(parent, log, QStringLiteral("settings")) {}
    void updateWideMode() override { record(QStringLiteral("updateWideMode")); }
};

class FakePasscode : public FakeScreen<PasscodeScreen> {
public:
    FakePasscode(QWidget *parent, CallLog *log)
        : FakeScreen(parent, log, QStringLiteral("passcode")) {}
    void onSubmit() override { record(QStringLiteral("onSubmit")); }
};

class FakeWindowScreens : public WindowScreens {
public:
    explicit FakeWindowScreens(CallLog *log) : _log(log) {}

    // Both flags are read at each request, so a test can change them between two requests; screens
    // already made are not affected.
    bool hasSettings = true;
    bool hasPasscode = true;

    TitleBar *createTitle(QWidget *parent) override {
        // Creation lines use a space where the parts' own lines use a dot, which keeps "create
        // title" apart from "title.relayout".
        _log->add(QStringLiteral("create title"));
        return new FakeTitle(parent, _log);
    }
    IntroScreen *createIntro(QWidget *parent) override {
        _log->add(QStringLiteral("create intro"));
        return new FakeIntro(parent, _log);
    }
    MainScreen *createMain(QWidget *parent) override {
        _log->add(QStringLiteral("create main"));
        return new FakeMain(parent, _log);
    }
    SettingsScreen *createSettings(QWidget *parent) override {
        // Checked before logging, so a refused request returns null and leaves no "create
        // settings" line. The lock screen below works the same way.
        if (!hasSettings) return nullptr;
        _log->add(QStringLiteral("create settings"));
        return new FakeSettings(parent, _log);
    }
    PasscodeScreen *createPasscode(QWidget *parent) override {
        if (!hasPasscode) return nullptr;
        _log->add(QStringLiteral("create passcode"));
        return new FakePasscode(parent, _log);
    }

private:
    // Not owned; the same pointer goes to each part created, and the provider keeps no pointer to
    // the parts themselves.
    CallLog *_log;
};

using ScopedWindowScreens = ScopedInstall<WindowScreens, &setWindowScreens>;

} // namespace TestSupport
