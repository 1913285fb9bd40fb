#pragma once

#include <QStringList>

// Turns the process arguments into global settings. Called once, first thing in the
// process entry (after the crypto start-up object exists), before the debug log is open.
// Unknown arguments are ignored. An argument that is refused (a "-workdir" that names no
// folder) is said at once on standard error and kept for the log: see settingsArgWarnings.
void settingsParseArgs(int argc, char **argv);

// What settingsParseArgs refused, one line each, for the log once it is open.
QStringList settingsArgWarnings();

// The launch arguments as one log line: each argument cut to a sane length with its full
// length noted, and an access token given as the only argument shown by its length alone.
QString launchArgumentsForLog(int argc, char **argv);
