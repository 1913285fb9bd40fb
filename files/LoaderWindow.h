#pragma once

// What the file loaders need of the main window: its imageLoaded signal, which tells the
// views that a picture or file they wait for has arrived. The main window provides it while
// it exists; without one nothing is told.

namespace cloudFile {

class LoaderWindow {
public:
    virtual ~LoaderWindow() = default;
    virtual void imageLoaded() = 0;
};

// The registered window, or null; not owned. The setter returns the one it replaces.
LoaderWindow *loaderWindow();
LoaderWindow *setLoaderWindow(LoaderWindow *window);

// imageLoaded() of the registered window, if any.
void notifyImageLoaded();

} // namespace cloudFile
