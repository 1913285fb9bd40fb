#pragma once

// The application's side of what the peers need (Xmpp::PeerEnvironment): their pictures as
// images of the image layer (cloud photos, composed pictures, the default avatars), their
// names laid out in the message-name font, their clickable link (Xmpp::PeerLink), the main
// content's name and photo notices, and the own account's cached user settings. The
// application installs one at start with installPeerEnvironment().
//
// User-interface thread only.

#include "session/peer/PeerEnvironment.h"
#include "ui/images/images.h"
#include "ui/text/text.h"

#include <memory>

namespace App {

// A peer picture over an image handle; owns the image when it was made for it alone (a
// cloud photo or a composed picture), never a shared one (the default avatars).
class PeerPicture : public Xmpp::PeerImage {
public:
    PeerPicture(const ImagePtr &image, bool owned);
    ~PeerPicture() override;

    bool isNull() const override;
    bool loaded() const override;
    void load() override;
    QPixmap pixCircled(int width, int height) override;

    ImagePtr image() const { return _image; }

private:
    ImagePtr _image;
    bool _owned;
};

// A peer's display name as a text of the text engine, for the lists that draw it.
class PeerName : public Xmpp::PeerNameText {
public:
    void setName(const QString &name) override;
    const Text &text() const { return _text; }

private:
    Text _text;
};

class AppPeerEnvironment : public Xmpp::PeerEnvironment {
public:
    Xmpp::PeerImagePtr cloudImage(const QString &owner, const QString &key) override;
    Xmpp::PeerImagePtr localImage(const QPixmap &pixmap, const QByteArray &format) override;
    Xmpp::PeerImagePtr userDefAvatar(int index) override;
    Xmpp::PeerImagePtr groupDefAvatar() override;
    Xmpp::PeerImagePtr channelDefAvatar() override;
    Xmpp::PeerImagePtr botDefAvatar() override;

    TextLinkPtr peerLink(const QString &name) override;
    QSharedPointer<Xmpp::PeerNameText> nameText() override;

    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                         const QString &oldChars) override;
    void peerPhotoChanged(Xmpp::Peer *peer) override;

    void setOwnShowPhone(bool on) override;
    void setOwnScreenshotPunish(bool on) override;

private:
    // One shared picture per default avatar, made on first use.
    Xmpp::PeerImagePtr _male, _female, _group, _channel, _bot;
};

// Installs the application's environment (one object for the run) as Xmpp::peerEnvironment().
void installPeerEnvironment();

} // namespace App
