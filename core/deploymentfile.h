#pragma once

#include <QString>

#include <memory>

class QSettings;

// The settings file that comes with a deployment of the service (INI form). Each layer reads
// its own section from it. Returns null, with the reason in *error when given, when the file
// is missing, unreadable or malformed.
std::unique_ptr<QSettings> openDeploymentFile(const QString &path, QString *error = nullptr);
