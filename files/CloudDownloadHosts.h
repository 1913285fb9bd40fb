#pragma once

// The three hosts by which a download address that is stored in a message is recognised:
// the built-in store's legacy public domain (its objects are fetched through the current
// store), the suffix of the built-in bucket's legacy public domain (rewritten to the
// service's own file host) and that own file host, which also receives the access token.
// Settings of the deployment ("[fileServer] legacyDomain", "legacyBucketSuffix",
// "fileHost"); reading is safe from any thread.

#include <QString>

class DeploymentFile;

class CloudDownloadHosts {
public:
    static QString legacyDomain();
    static QString legacyBucketSuffix();
    // The bucket name followed by the suffix.
    static QString legacyBucketDomain();
    static QString fileHost();

    // Empty texts restore the built-in values. False, and nothing changed, unless each is a
    // plain host name (the suffix: starting with ".").
    [[nodiscard]] static bool set(const QString &legacyDomain, const QString &legacyBucketSuffix,
                                  const QString &fileHost);
    static void reset();

    static bool check(const DeploymentFile &file, QString *error = nullptr);
    static bool load(const DeploymentFile &file, QString *error = nullptr);
};
