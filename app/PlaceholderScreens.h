#pragma once

// The shell's own window parts, for a program without the layers above it (the shell's tests
// and galleries): the title bar (TitleWidget), whose navigation, until one is registered,
// opens only the About box and a registered passcode box; a sign-in screen that says signing
// in is not available; a main screen that says chats are not available. The main screen does
// only the content's first step of a session: the first load of the chat list from the
// account's databases, which starts the fetch of the session's data. No settings page stands
// in; the lock screen is the real one (PasscodeWidget). The program registers its provider
// over them (setWindowScreens), which keeps the title bar and the lock screen and brings the
// sign-in steps, the signed-in content and the settings page. The placeholders' lines are not
// in the language table: the program never shows them.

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

// What the title bar opens until the navigation is provided: the About and passcode boxes the
// program registered (setAboutBoxMaker, setPasscodeBoxMaker), else an about box with the
// program's name and version and no passcode box; there is no other box, and asking for a
// missing one says so in the log.
class PlaceholderTitleNavigation : public TitleNavigation {
public:
    LayeredWidget *contactsBox(int) override { return missing("contacts"); }
    LayeredWidget *groupsBox(const QStringList &, int) override { return missing("groups"); }
    LayeredWidget *channelsBox(int) override { return missing("channels"); }
    LayeredWidget *botsBox(int) override { return missing("bots"); }
    LayeredWidget *discoveryBox() override { return missing("discovery"); }
    LayeredWidget *publicPeerBox(int) override { return missing("public directory"); }
    LayeredWidget *aboutBox() override;
    LayeredWidget *passcodeBox(std::function<void()> authed) override;

private:
    static LayeredWidget *missing(const char *what);
};

// Says in the log that the title bar's page `what` is not built yet.
void placeholderMissing(const char *what);
