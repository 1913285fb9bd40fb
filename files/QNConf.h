#pragma once

// The form-upload store's endpoint (https only), the public download base of the dump
// bucket and the address of the chat-wallpaper list on the store's delivery host: settings
// of the deployment. The endpoint is the store's published form-upload address and the
// wallpaper list the built-in WallPaperUrl unless the deployment names others; the download
// base has no built-in value: without it dumps are not uploaded (they stay for a run that has
// one).

#include <QString>

class DeploymentFile;

class QNConf {
public:
    static QString uploadHost();
    // False, and nothing changed, unless the address is an https URL with a host. An empty
    // text restores the built-in endpoint.
    [[nodiscard]] static bool setUploadHost(const QString &address);
    static QString defaultUploadHost();

    // Where an uploaded dump can be fetched: the base, then "crashDump/<name>". Logged with
    // each upload; empty until the deployment gives one.
    static QString dumpDownloadBase();
    // False, and nothing changed, unless the address is an http or https URL with a host; a
    // missing final "/" is added. An empty text clears the base.
    [[nodiscard]] static bool setDumpDownloadBase(const QString &address);

    // The wallpaper list's https address ("[fileServer] wallpaperList"); WallPaperUrl unless
    // set. False, and nothing changed, unless the address is an https URL with a host; an
    // empty text restores the built-in one.
    static QString wallpaperList();
    [[nodiscard]] static bool setWallpaperList(const QString &address);

    // The deployment file's "[fileServer] uploadHost", "dumpDownloadBase" and
    // "wallpaperList": whether each is absent or acceptable, and applying them. Both give the
    // reason of a refusal in *error.
    static bool check(const DeploymentFile &file, QString *error = nullptr);
    static bool load(const DeploymentFile &file, QString *error = nullptr);
};
