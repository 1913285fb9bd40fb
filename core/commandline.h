#pragma once

#include <QString>
#include <QStringList>

class QJsonObject;

// Turns the process arguments into global settings. Called once, first thing in the
// process entry (after the crypto start-up object exists), before the debug log is open.
// Unknown arguments are ignored, and so is an option that needs an argument and stands last.
// "-workdir" takes the folder after it when a folder of that path exists; a folder that is
// not found is ignored (the argument is consumed all the same) and said at once on standard
// error, with the data folder used instead.
void settingsParseArgs(int argc, char **argv);

// What settingsParseArgs ignored, one line each, for the log once it is open: each names the
// data folder used instead, the working directory as the log's start settled it.
QStringList settingsArgWarnings();

// The launch arguments as one log line: each argument cut to a sane length with its full
// length noted, and an access token given as the only argument shown by its length alone.
QString launchArgumentsForLog(int argc, char **argv);

// A share request as the program keeps it (cToShareContent): the compact JSON text of an object
// with the eight share keys, "ov_share_content_type", "ov_share_web_title", "ov_share_web_url",
// "ov_share_web_des", "ov_share_web_thumb" and "ov_share_app_id" the trimmed texts of the same
// keys of `request` (empty when missing or not text), "ov_share_app_name" and
// "ov_share_app_icon" empty.
QString shareContentFrom(const QJsonObject &request);
