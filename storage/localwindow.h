#pragma once

// What local storage needs of the main window, which lives in a layer above: the window
// registers itself while it exists, and storage treats "none registered" as "no window".

namespace Local {

class LocalWindow {
public:
    virtual ~LocalWindow() = default;

    // Rebuilds the tray menu (its notifications item follows the desktop-notify switch).
    virtual void updateTrayMenu() = 0;
    // Whether the platform shows notifications natively.
    virtual bool hasNativeNotifications() const = 0;
};

// The registered window, or null. The window unregisters (null) before it is destroyed.
LocalWindow *localWindow();
void setLocalWindow(LocalWindow *window);

} // namespace Local
