#include "app/WindowTray.h"

#include <utility>

namespace {

WindowTray *registeredTray = nullptr;

} // namespace

WindowTray::~WindowTray() = default;

WindowTray *windowTray() { return registeredTray; }

WindowTray *setWindowTray(WindowTray *tray) { return std::exchange(registeredTray, tray); }
