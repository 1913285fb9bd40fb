#pragma once

// The shell's own stand-ins for the window parts that layers above it provide: the title bar
// (TitleWidget) with a navigation that opens only the About line, the interim sign-in form
// (SignInForm) and a main screen that says what is not there yet. The main screen does only the
// content's first step of a session: the first load of the chat list from the account's databases,
// which starts the fetch of the session's data. The program replaces them by registering its
// provider (setWindowScreens). No settings page stands in; the lock screen is the real one
// (PasscodeWidget). The placeholders' lines are not in the language table: they go when the real
// screens come.

#include "app/WindowScreens.h"
#include "app/title.h"

// The screens' background with the program's name as the heading a third of the way down and
// one line below it.
void placeholderPaintHeading(QWidget *widget, const QString &line);

class PlaceholderScreens : public WindowScreens {
public:
    TitleBar *createTitle(QWidget *parent) override;
    IntroScreen *createIntro(QWidget *parent) override;
    MainScreen *createMain(QWidget *parent) override;
    SettingsScreen *createSettings(QWidget *parent) override;
    PasscodeScreen *createPasscode(QWidget *parent) override;
};

// What the title bar's buttons open until the navigation is provided: About shows the
// program's name and version; every other button says in the log that its page is missing.
class PlaceholderTitleNavigation : public TitleNavigation {
public:
    void onBack() override { missing("back"); }
    void onOrvoClicked() override { missing("security mode"); }
    void onSettings() override { missing("settings"); }
    void onContacts() override { missing("contacts"); }
    void onGroups() override { missing("groups"); }
    void onChannels() override { missing("channels"); }
    void onBots() override { missing("bots"); }
    void onChannelTopArticle() override { missing("top articles"); }
    void onDiscovery() override { missing("discovery"); }
    void onWorkspace() override { missing("workspace"); }
    void onAbout() override;
    void onInformClicked() override { missing("requests"); }

private:
    static void missing(const char *what);
};
