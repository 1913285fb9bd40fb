#pragma once

// What the cloud transfer tests share: patterned file content, the files of the cache folder,
// and an own key bundle with an attachment head for encrypting files to oneself (the send
// chain serves both ways). Header-only: it calls the crypto library, which the tests that
// use it link; the process needs an InitOpenSSL.

#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace TestSupport {

inline QByteArray patternedBytes(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char((i * 131 + 17) & 0xff);
    return out;
}

// The files of the working directory's cache folder.
inline QStringList cacheFolderFiles() {
    return QDir(cWorkingDir() + QStringLiteral("cache")).entryList(QDir::Files);
}

class SelfAttachmentKeys {
public:
    // Makes the bundle, installs it as the process's key bundles and builds the head.
    bool setUp(const QString &name) {
        self = E2EKeyBundle::generate(name);
        self.loadEntire(_keys);
        _use = std::make_unique<ScopedKeyBundleManager>(&_keys);
        Orvo::encryptAttachmentHead h;
        if (!Orvo::attachmentEncryptHead(name, name, QStringLiteral("f"), h)) return false;
        h.isSent = true;
        h.self = h.other = name;
        head = h.dumpToJson();
        return true;
    }

    E2EKeyBundle self;
    QString head;

private:
    KeyBundleManager _keys;
    std::unique_ptr<ScopedKeyBundleManager> _use;
};

} // namespace TestSupport
