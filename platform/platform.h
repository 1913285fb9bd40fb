#pragma once

// The platform layer's services that the lower layers call. Folders end in "/"; a result
// is empty when the platform cannot tell.

#include <QString>

// The user's per-user data folder for the program: the XDG data folder ($XDG_DATA_HOME,
// else ~/.local/share) + "/Tessaly/". Creates nothing.
QString psAppDataPath();

// The program's install folder plays the part of an application bundle: the bundle is the
// folder that holds the executable. psCurrentExeDirectory gives the folder that holds the
// bundle, psCurrentExeName the bundle folder's name, so that their concatenation is the
// bundle's path. Both are empty when argc is 0, argv[0] is empty or names no existing file
// (a bare program name is looked up in PATH first).
QString psCurrentExeDirectory(int argc, char **argv);
QString psCurrentExeName(int argc, char **argv);
