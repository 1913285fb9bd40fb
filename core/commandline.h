#pragma once

#include <QString>

class QJsonObject;

// Turns the process arguments into global settings. Called once, first thing in the
// process entry (after the crypto start-up object exists), before the debug log is open.
// Unknown arguments are ignored. "-workdir" takes the folder after it, made with its missing
// parents when it does not exist; false when the program must not start: a "-workdir" without
// a folder, or one that is no folder and cannot be made (said on standard error).
[[nodiscard]] bool settingsParseArgs(int argc, char **argv);

// The launch arguments as one log line: each argument cut to a sane length with its full
// length noted, and an access token given as the only argument shown by its length alone.
QString launchArgumentsForLog(int argc, char **argv);

// A share request as the program keeps it (cToShareContent): the compact JSON text of an object
// with the eight share keys, "ov_share_content_type", "ov_share_web_title", "ov_share_web_url",
// "ov_share_web_des", "ov_share_web_thumb" and "ov_share_app_id" the trimmed texts of the same
// keys of `request` (empty when missing or not text), "ov_share_app_name" and
// "ov_share_app_icon" empty.
QString shareContentFrom(const QJsonObject &request);
