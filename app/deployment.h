#pragma once

#include <QString>

// What belongs to a deployment of the service rather than to the program (the protocol's
// namespace base, the cloud-storage key pair, the key of the old data format) comes from one
// settings file in the bundle, "Contents/Resources/deployment.ini". The file is taken whole or not
// at all: when it cannot be read, is malformed, or any of its values is refused, one log line names
// the file and what is wrong, and nothing of it is applied. Without a file the built-in base is
// used and nothing secret is known (no update key either: every update is refused). Returns whether
// the file was applied.
bool loadDeploymentSettings(const QString &path);
