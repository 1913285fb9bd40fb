/*
 * Keeps at most one native event filter, held in a file-level pointer, that hands native messages
 * to the main window; installing replaces the earlier filter, and the application object's
 * destructor removes it.
 */
#include "app/PsApplication.h"

#include "app/application.h"
#include "app/window.h"

namespace {

class PsNativeEventFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override {
        Q_UNUSED(eventType);
        Q_UNUSED(result);
        TWindow *window = Application::wnd();
        // True tells Qt that the event is handled and goes no further; without a main window the
        // answer is false and Qt processes it as usual.
        return window && window->psFilterNativeEvent(message);
    }
};

PsNativeEventFilter *installedNativeFilter = nullptr;

void removeNativeFilter() {
    if (!installedNativeFilter) return;
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(installedNativeFilter);
    }
    delete installedNativeFilter;
    installedNativeFilter = nullptr;
}

} // namespace

PsApplication::PsApplication(int &argc, char **argv) : QApplication(argc, argv) {}

// Runs before the base destructors, so QCoreApplication::instance() still returns this object.
PsApplication::~PsApplication() { removeNativeFilter(); }

void psInstallEventFilter() {
    removeNativeFilter();
    installedNativeFilter = new PsNativeEventFilter();
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installNativeEventFilter(installedNativeFilter);
    }
}

void psStart() {}

void psFinish() {}
