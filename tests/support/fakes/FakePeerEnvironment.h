#pragma once

// What the peers see of the user interface, played by recording fakes: pictures are named
// handles (cloud pictures carry their key, the composed picture keeps its pixels), the name
// and photo signals and the own user settings are recorded in order, and users are looked
// up in a table. Install with ScopedPeerEnvironment / ScopedPeerLookup.

#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "support/fakes/ScopedInstall.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

namespace TestSupport {

class FakePeerImage : public Xmpp::PeerImage {
public:
    FakePeerImage(const QString &id, bool loaded, QColor colour = Qt::gray, bool null = false)
        : id(id), isLoaded(loaded), colour(colour), blank(null) {}

    bool isNull() const override { return blank; }
    bool loaded() const override { return isLoaded; }
    void load() override { ++loadCalls; }
    // An opaque disc of the image's colour on a transparent square.
    QPixmap pixCircled(int width, int height) override {
        circledSizes << QSize(width, height);
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(0, 0, width, height);
        p.end();
        return QPixmap::fromImage(image);
    }

    QString id;
    bool isLoaded;
    QColor colour;
    bool blank;
    int loadCalls = 0;
    QList<QSize> circledSizes;
    QImage pixels; // the composed picture's canvas
};

class FakeNameText : public Xmpp::PeerNameText {
public:
    void setName(const QString &name) override { names << name; }
    QStringList names;
};

class FakePeerEnvironment : public Xmpp::PeerEnvironment {
public:
    Xmpp::PeerImagePtr cloudImage(const QString &owner, const QString &key) override {
        return Xmpp::PeerImagePtr(new FakePeerImage("cloud:" + owner + ":" + key, cloudLoaded));
    }
    Xmpp::PeerImagePtr localImage(const QPixmap &pixmap, const QByteArray &format) override {
        auto image =
            QSharedPointer<FakePeerImage>::create("local:" + QString::fromLatin1(format), true);
        image->pixels = pixmap.toImage();
        composed << image;
        return image;
    }
    Xmpp::PeerImagePtr userDefAvatar(int index) override { return index == 1 ? _female : _male; }
    Xmpp::PeerImagePtr groupDefAvatar() override { return _group; }
    Xmpp::PeerImagePtr channelDefAvatar() override { return _channel; }
    Xmpp::PeerImagePtr botDefAvatar() override { return _bot; }
    TextLinkPtr peerLink(const QString &) override { return TextLinkPtr(); }
    QSharedPointer<Xmpp::PeerNameText> nameText() override {
        return QSharedPointer<FakeNameText>::create();
    }
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                         const QString &oldChars) override {
        events << "name:" + peer->name() + ":" + oldName + ":" + oldChars;
    }
    void peerPhotoChanged(Xmpp::Peer *peer) override { events << "photo:" + peer->name(); }
    void setOwnShowPhone(bool on) override { settings << QString("showPhone=%1").arg(on); }
    void setOwnScreenshotPunish(bool on) override {
        settings << QString("screenshotPunish=%1").arg(on);
    }

    // The id of a peer's current photo ("" when none).
    static QString photoId(Xmpp::Peer *peer) {
        auto *image = static_cast<FakePeerImage *>(peer->photoHandle().data());
        return image ? image->id : QString();
    }
    QStringList photoEvents() const { return events.filter(QRegularExpression("^photo:")); }

    bool cloudLoaded = false;
    QStringList events;
    QStringList settings;
    QList<QSharedPointer<FakePeerImage>> composed;

private:
    Xmpp::PeerImagePtr _male{new FakePeerImage("default:male", true, Qt::blue)};
    Xmpp::PeerImagePtr _female{new FakePeerImage("default:female", true, Qt::magenta)};
    Xmpp::PeerImagePtr _group{new FakePeerImage("default:group", true)};
    Xmpp::PeerImagePtr _channel{new FakePeerImage("default:channel", true)};
    Xmpp::PeerImagePtr _bot{new FakePeerImage("default:bot", true)};
};

// Users by name, owned by the table.
class FakePeerLookup : public Xmpp::PeerLookup {
public:
    ~FakePeerLookup() override { qDeleteAll(users); }
    Xmpp::User *user(const QString &name) override { return users.value(name); }
    void userPhotoChanged(const QString &name) override { photoChanges << name; }
    // A stored user whose photo is a cloud picture of the given colour, loaded or not.
    Xmpp::User *add(const QString &name, QColor colour, bool loaded) {
        auto *u = new Xmpp::User(name);
        u->setAutoSave(false);
        u->setPhoto(Xmpp::PeerImagePtr(new FakePeerImage("member:" + name, loaded, colour)));
        users.insert(name, u);
        return u;
    }
    QHash<QString, Xmpp::User *> users;
    QStringList photoChanges;
};

using ScopedPeerEnvironment = ScopedInstall<Xmpp::PeerEnvironment, &Xmpp::setPeerEnvironment>;
using ScopedPeerLookup = ScopedInstall<Xmpp::PeerLookup, &Xmpp::setPeerLookup>;

} // namespace TestSupport
