#pragma once

// The title bar's navigation with the boxes this layer builds: the contacts box, the own
// groups list, the subscribed channels' and bots' boxes, the discovery box and the
// organisation directory. The About and passcode boxes keep the answers of the navigation that
// was there before (the shell's placeholder, which opens the boxes the program registered with
// setAboutBoxMaker and setPasscodeBoxMaker). The program makes one at start: it registers
// itself for its lifetime and restores what was there before when it goes.
//
// User-interface thread only.

#include "app/title.h"

class BoxesTitleNavigation : public TitleNavigation {
public:
    BoxesTitleNavigation();
    ~BoxesTitleNavigation() override;
    BoxesTitleNavigation(const BoxesTitleNavigation &) = delete;
    BoxesTitleNavigation &operator=(const BoxesTitleNavigation &) = delete;

    LayeredWidget *contactsBox(int width) override;
    LayeredWidget *groupsBox(const QStringList &groups, int peerType) override;
    LayeredWidget *channelsBox(int width) override;
    LayeredWidget *botsBox(int width) override;
    LayeredWidget *discoveryBox() override;
    LayeredWidget *publicPeerBox(int width) override;
    LayeredWidget *aboutBox() override;
    LayeredWidget *passcodeBox(std::function<void()> authed) override;

private:
    TitleNavigation *_fallback = nullptr; // the navigation answering before (never null)
    TitleNavigation *_previous = nullptr; // what the setter returned, restored at the end
};
