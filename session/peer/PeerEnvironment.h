#pragma once

// What the peers need of the layers above them, provided at start by the application: image
// handles for photos, the laid-out name text, the clickable peer link, the main window's
// name and photo signals and the own account's user settings; and, from the peer registry,
// the lookup of users by name. Until one is installed, peers keep no photo, make no link and
// announce nothing.

#include "core/ITextLink.h"

#include <QByteArray>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

namespace Xmpp {

class Peer;
class User;

// A picture handle of the image layer. A peer with nothing to show holds a null handle.
class PeerImage {
public:
    virtual ~PeerImage();
    // The shared blank image: nothing to show.
    virtual bool isNull() const = 0;
    // Whether the picture data is present.
    virtual bool loaded() const = 0;
    // Starts loading when not loaded (a cloud picture downloads once).
    virtual void load() = 0;
    // The picture scaled to the size and clipped to a circle.
    virtual QPixmap pixCircled(int width, int height) = 0;
};
using PeerImagePtr = QSharedPointer<PeerImage>;

// A peer's display name laid out for drawing.
class PeerNameText {
public:
    virtual ~PeerNameText();
    virtual void setName(const QString &name) = 0;
};

class PeerEnvironment {
public:
    virtual ~PeerEnvironment();

    // A cloud picture of the peer (owner name, cloud key).
    virtual PeerImagePtr cloudImage(const QString &owner, const QString &key) = 0;
    // A new local picture holding the pixmap.
    virtual PeerImagePtr localImage(const QPixmap &pixmap, const QByteArray &format) = 0;
    // 0 the male picture, 1 the female picture.
    virtual PeerImagePtr userDefAvatar(int index) = 0;
    virtual PeerImagePtr groupDefAvatar() = 0;
    virtual PeerImagePtr channelDefAvatar() = 0;
    virtual PeerImagePtr botDefAvatar() = 0;

    virtual TextLinkPtr peerLink(const QString &name) = 0;
    virtual QSharedPointer<PeerNameText> nameText() = 0;

    // The main window's signals; called on the user-interface thread only, and only while a
    // main window exists (the environment drops them otherwise).
    virtual void peerNameChanged(Peer *peer, const QString &oldName, const QString &oldChars) = 0;
    virtual void peerPhotoChanged(Peer *peer) = 0;

    // The own account's user settings, in memory.
    virtual void setOwnShowPhone(bool on) = 0;
    virtual void setOwnScreenshotPunish(bool on) = 0;
};

// The registry's lookup of a user by name (loaded from storage when needed; null when not
// stored). Called on the user-interface thread.
class PeerLookup {
public:
    virtual ~PeerLookup();
    virtual User *user(const QString &name) = 0;
    // The user of that name shows another photo: the pictures drawn from it are drawn again.
    virtual void userPhotoChanged(const QString &name) { (void)name; }
};

// The installed objects, or null. Not owned; each setter returns the one it replaces.
PeerEnvironment *peerEnvironment();
PeerEnvironment *setPeerEnvironment(PeerEnvironment *environment);
PeerLookup *peerLookup();
PeerLookup *setPeerLookup(PeerLookup *lookup);

} // namespace Xmpp
