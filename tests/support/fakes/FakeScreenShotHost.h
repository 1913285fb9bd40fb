#pragma once

// The window around a screen capture, recording: "hide" and "show" of the main window,
// "upload" for an image the chat screen would send through the preview, and "photo <peer>"
// for a stored capture, whose images it keeps and whose answer is `photoId` (empty: nothing
// was sent). `content` answers whether the main content exists.

#include "chat/ScreenShotHost.h"
#include "support/fakes/ScopedInstall.h"

#include <QStringList>

namespace TestSupport {

class FakeScreenShotHost : public ScreenShotHost {
public:
    bool contentExists() const override { return content; }
    void hideMainWindow() override { calls << QStringLiteral("hide"); }
    void showMainWindow() override { calls << QStringLiteral("show"); }
    void uploadImage(const QImage &image) override {
        calls << QStringLiteral("upload");
        uploaded = image;
    }
    QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool attention,
                               const QString &text, const QString &peerId) override {
        calls << QStringLiteral("photo ") + peerId;
        photoFull = full;
        photoThumb = thumb;
        photoAttention = attention;
        photoText = text;
        return photoId;
    }

    bool content = true;
    QStringList calls;
    QImage uploaded;
    QImage photoFull;
    QImage photoThumb;
    bool photoAttention = false;
    QString photoText;
    QString photoId;
};

using ScopedScreenShotHost = ScopedInstall<ScreenShotHost, &Chat::setScreenShotHost>;

} // namespace TestSupport
