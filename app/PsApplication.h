#pragma once

// The platform part of the application object: the toolkit application itself, the native
// event filter it installs, and the platform's start and finish around the application's
// life. On this platform there is no application delegate: psStart and psFinish do nothing.

#include <QAbstractNativeEventFilter>
#include <QApplication>

class PsApplication : public QApplication {
    Q_OBJECT

public:
    PsApplication(int &argc, char **argv);
    ~PsApplication() override;
};

// Replaces the installed native event filter by a new one that hands every native event to
// the main window (when there is one); the application object calls it once while it starts.
void psInstallEventFilter();

// Around the application object's life (the process entry calls them).
void psStart();
void psFinish();
