#pragma once

// The form-upload store's endpoint: a setting of the deployment, https only.

#include <QString>

class DeploymentFile;

class QNConf {
public:
    static QString uploadHost();
    // False, and nothing changed, unless the address is an https URL with a host. An empty
    // text restores the built-in endpoint.
    [[nodiscard]] static bool setUploadHost(const QString &address);
    static QString defaultUploadHost();

    // The deployment file's "[fileServer] uploadHost": whether it is absent or acceptable,
    // and applying it. Both give the reason of a refusal in *error.
    static bool check(const DeploymentFile &file, QString *error = nullptr);
    static bool load(const DeploymentFile &file, QString *error = nullptr);
};
