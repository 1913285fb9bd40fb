#pragma once

// Turns the process arguments into global settings. Called once, first thing in the
// process entry (after the crypto start-up object exists), before the debug log is open.
// Unknown arguments are ignored; nothing is reported.
void settingsParseArgs(int argc, char **argv);
