/*
 * Creates the settings page and passes wallpaper changes to an open one.
 */
#include "settings/SettingsScreens.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "settings/SettingsWidget.h"

SettingsScreen *SettingsScreens::createSettings(QWidget *parent) {
    return new SettingsWidget(parent);
}

void SettingsScreens::needBackgroundUpdate(bool tile) {
    TWindow *window = App::wnd();
    // With no window, or another kind of screen, nothing is updated.
    if (auto *page = window ? dynamic_cast<SettingsWidget *>(window->settingsWidget()) : nullptr)
        page->needBackgroundUpdate(tile);
}
