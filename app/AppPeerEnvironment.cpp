/*
 * Connects the peers to the application's images, text engine and main content. Pictures are
 * wrapped in PeerPicture, whose flag decides whether the image dies with the wrapper: it is set
 * for cloud and composed pictures and clear for the default avatars, which are kept in one slot
 * each. Name and photo changes go the other way, from a peer to the main content.
 */
#include "app/AppPeerEnvironment.h"

#include "app/DefaultAvatars.h"
#include "app/LinkTargets.h"
#include "app/MessageLinks.h"
#include "core/settings.h"
#include "session/sync/UserSettings.h"
#include "ui/style/style_auto.h"

namespace App {
namespace {

// Names are one line, parsed up to 4096 pixels wide, in the language's direction.
TextParseOptions nameOptions() { return {0, 4096, 1, Qt::LayoutDirection(cLangDir())}; }

// Only the first call for a slot uses `image`; later calls return the stored picture whatever they
// pass. The false flag keeps the wrapper from deleting an image that others draw too.
Xmpp::PeerImagePtr shared(Xmpp::PeerImagePtr &slot, const ImagePtr &image) {
    if (!slot) slot = Xmpp::PeerImagePtr(new PeerPicture(image, false));
    return slot;
}

} // namespace

PeerPicture::PeerPicture(const ImagePtr &image, bool owned) : _image(image), _owned(owned) {}

// Deletes the image behind the handle, so an owned picture must be the only user of its image. A
// null image is left alone even when owned.
PeerPicture::~PeerPicture() {
    if (_owned && !_image->isNull()) delete _image.get();
}

bool PeerPicture::isNull() const { return _image->isNull(); }
bool PeerPicture::loaded() const { return _image->loaded(); }
void PeerPicture::load() { _image->load(false, true); }
QPixmap PeerPicture::pixCircled(int width, int height) { return _image->pixCircled(width, height); }

void PeerName::setName(const QString &name) { _text.setText(st::msgNameFont, name, nameOptions()); }

Xmpp::PeerImagePtr AppPeerEnvironment::cloudImage(const QString &owner, const QString &key) {
    return Xmpp::PeerImagePtr(new PeerPicture(ImagePtr(owner, key, 0, false, QString()), true));
}

Xmpp::PeerImagePtr AppPeerEnvironment::localImage(const QPixmap &pixmap, const QByteArray &format) {
    return Xmpp::PeerImagePtr(new PeerPicture(ImagePtr(pixmap, format), true));
}

// Only index 1 selects the `_female` slot; 0, 2 or a negative index all give `_male`.
Xmpp::PeerImagePtr AppPeerEnvironment::userDefAvatar(int index) {
    return index == 1 ? shared(_female, ::userDefAvatar(1)) : shared(_male, ::userDefAvatar(0));
}

Xmpp::PeerImagePtr AppPeerEnvironment::groupDefAvatar() {
    return shared(_group, ::groupDefAvatar());
}

Xmpp::PeerImagePtr AppPeerEnvironment::channelDefAvatar() {
    return shared(_channel, ::channelDefAvatar());
}

Xmpp::PeerImagePtr AppPeerEnvironment::botDefAvatar() { return shared(_bot, ::botDefAvatar()); }

TextLinkPtr AppPeerEnvironment::peerLink(const QString &name) {
    return TextLinkPtr(new Xmpp::PeerLink(name));
}

QSharedPointer<Xmpp::PeerNameText> AppPeerEnvironment::nameText() {
    return QSharedPointer<PeerName>::create();
}

// Without a main content the notice is dropped, not queued.
void AppPeerEnvironment::peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                                         const QString &oldChars) {
    if (MainContentTargets *content = mainContentTargets()) {
        content->peerNameChanged(peer, oldName, oldChars);
    }
}

void AppPeerEnvironment::peerPhotoChanged(Xmpp::Peer *peer) {
    if (MainContentTargets *content = mainContentTargets()) content->peerPhotoChanged(peer);
}

void AppPeerEnvironment::setOwnShowPhone(bool on) {
    Xmpp::userSettings(Xmpp::userSettingsName(), false).showPhoneToContacts = on;
}

void AppPeerEnvironment::setOwnScreenshotPunish(bool on) {
    Xmpp::userSettings(Xmpp::userSettingsName(), false).security.screenshotPunish = on;
}

// The static is created on the first call, so calling again installs the same object and keeps its
// avatar slots.
void installPeerEnvironment() {
    // Never destroyed: peers living until the end of the run may still reach it.
    static AppPeerEnvironment *const environment = new AppPeerEnvironment;
    Xmpp::setPeerEnvironment(environment);
}

} // namespace App
