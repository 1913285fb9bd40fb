#pragma once

#include <QStringList>

// The last steps of an update on the program's side: before quitting, checkReadyUpdate makes
// sure the unpacked update in "zupdates/temp" is complete and newer and puts its Updater in
// place of the bundle's ("Contents/Frameworks/Updater"); after the main loop, _execUpdater
// starts that Updater, which waits for this process to end, installs the update and starts
// the program again.

// True when the waiting update can be installed; a failed check deletes the update folder.
bool checkReadyUpdate();

// The Updater's arguments for this process: "-workpath", "-procid", then the flags.
QStringList updaterArguments(bool install);

// Starts the bundle's Updater, to install (true) or only to restart (false).
bool _execUpdater(bool install);
bool objc_execUpdater();
// Starts the Updater to install; when it cannot be started the unpacked update is deleted.
void psExecUpdater();
// Restarts the program through the Updater, without installing.
void psExecNorvello();
// First start of a newer version: the program registers again as the "ov" link handler.
void psNewVersion();
