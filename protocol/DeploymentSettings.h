#pragma once

#include <QString>

class DeploymentFile;

namespace Xmpp {

// Values that belong to a deployment of the service rather than to the program: the
// protocol's namespace base and the cloud-storage account key pair. They are read from
// a settings file shipped with the deployment (INI form):
//
//   [protocol]
//   namespaceBase=https://im.example.com
//   [fileServer]
//   appKey=<40 characters of the URL-safe Base64 alphabet>
//   secretKey=<40 characters of the URL-safe Base64 alphabet>
//
// Nothing secret has a built-in value: until a deployment file supplies them the key
// pair is empty. Reading is safe from any thread.
class DeploymentSettings {
public:
    // Reads the file; keys that are absent keep their current values. Returns false
    // (with a reason in *error when given) when the file cannot be read or a value has
    // the wrong form; nothing is changed then.
    static bool load(const QString &path, QString *error = nullptr);
    static bool load(const DeploymentFile &file, QString *error = nullptr);
    // Whether load(file) would succeed; changes nothing.
    static bool check(const DeploymentFile &file, QString *error = nullptr);

    // "<scheme>://<host>" without a trailing slash; every custom namespace starts with it.
    static QString namespaceBase();
    // Sets the base; trailing slashes are dropped. An empty text restores the built-in base.
    static void setNamespaceBase(const QString &base);

    static QString fileServerAppKey();
    static QString fileServerSecretKey();
    // Both keys or neither: false, and nothing changed, unless each is 40 characters of
    // the URL-safe Base64 alphabet (or both are empty, which clears the pair).
    static bool setFileServerKeys(const QString &appKey, const QString &secretKey);

    // The built-in state: default base, no key pair.
    static void reset();

    static QString defaultNamespaceBase();
    static bool isValidStorageKey(const QString &key);
};

} // namespace Xmpp
