#pragma once

// A chat for the photo viewer: the history layer's fake with one test history of photo
// messages, the chat layer's answers for the viewer (the photo list of the history, the known
// count, each item's photo, sender and delete right) and the main content's actions recorded
// in the call log: "main.history <peer> <uuid>", "main.profile <peer>", "main.forward <uuid>",
// "main.delete <uuid>". Photos are generated pictures, every one loaded.

#include "app/ItemRegistry.h"
#include "app/structs.h"
#include "media/viewer/MediaViewChats.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/ScopedInstall.h"

#include <QPainter>
#include <QPixmap>

#include <map>
#include <memory>

namespace TestSupport {

// A generated photo: a colour field of the size with a diagonal band, dated `date` (ms).
inline QPixmap viewerPicture(int width, int height, QColor color) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(QPen(color.darker(160), qMax(4, width / 60)));
    p.drawLine(0, 0, width, height);
    return pixmap;
}

// A full-size picture that counts the loads asked of it and may claim not to be loaded yet.
class RecordingImage : public LocalImage {
public:
    explicit RecordingImage(const QPixmap &pixmap) : LocalImage(pixmap, "PNG") {}
    bool loaded() const override { return isLoaded; }
    void load(bool, bool) const override { ++loads; }

    bool isLoaded = true;
    mutable int loads = 0;
};

struct ImageHandle : ImagePtr {
    explicit ImageHandle(Image *image) { ptr = image; }
};

class ViewerWorld : public MediaViewer::MediaViewChats {
public:
    // `loaded` photo messages in the chat "chat" (a group when asked) of which the known
    // count is `known`; message i is "m<i>" from "ann", dated `date` ms.
    ViewerWorld(int loaded, int known, bool group = false, uint64 date = 0,
                QSize size = QSize(300, 200))
        : registry(&log), _useRegistry(&registry), _useChats(this), user(QStringLiteral("ann")) {
        user.setNickname(QStringLiteral("Ann Lee"));
        peer.reset(group ? static_cast<Xmpp::Peer *>(new Xmpp::Group(QStringLiteral("chat")))
                         : new Xmpp::User(QStringLiteral("chat")));
        history = registry.historyOf(QStringLiteral("chat"));
        knownCount = known;
        for (int i = 0; i < loaded; ++i) {
            const QString uuid = QStringLiteral("m%1").arg(i);
            HistoryItem *item = registry.makeItem(uuid, history, true, 0, QStringLiteral("ann"));
            (void)App::historyRegItem(QStringLiteral("chat"), item);
            list.append(uuid);
            const QColor color = QColor::fromHsv((i * 37) % 360, 160, 200);
            fulls.push_back(std::make_unique<RecordingImage>(
                viewerPicture(size.width(), size.height(), color)));
            photos[uuid] = std::make_unique<PhotoData>(
                uuid, date, own(viewerPicture(30, 20, color)), own(viewerPicture(90, 60, color)),
                ImageHandle(fulls.back().get()));
        }
    }
    ~ViewerWorld() override { App::historyClearMsgs(); }

    // A picture image owned by the world (images made from pixmaps are registered nowhere).
    ImagePtr own(const QPixmap &pixmap) {
        pictures.push_back(std::make_unique<LocalImage>(pixmap, "PNG"));
        return ImageHandle(pictures.back().get());
    }

    HistoryItem *item(int i) const {
        return App::histItemById(QStringLiteral("chat"), QStringLiteral("m%1").arg(i));
    }
    PhotoData *photo(int i) const { return photos.at(QStringLiteral("m%1").arg(i)).get(); }
    RecordingImage *full(int i) const { return fulls.at(size_t(i)).get(); }
    // The positions whose full image was asked to load since the last call.
    QList<int> takeLoads() {
        QList<int> result;
        for (size_t i = 0; i < fulls.size(); ++i) {
            if (fulls[i]->loads) result.append(int(i));
            fulls[i]->loads = 0;
        }
        return result;
    }

    Xmpp::Peer *historyPeer(History *h) const override {
        return h == asHistory(history) ? peer.get() : nullptr;
    }
    int overviewSize(History *, int kind) const override { return kind == 0 ? list.size() : 0; }
    int overviewCount(History *, int kind) const override { return kind == 0 ? knownCount : 0; }
    QString overviewMsgId(History *, int kind, int index) const override {
        return kind == 0 ? list.value(index) : QString();
    }
    Xmpp::Peer *itemFrom(const HistoryItem *) const override {
        return const_cast<Xmpp::User *>(&user);
    }
    bool itemCanDelete(const HistoryItem *item) const override {
        return deletable.contains(fakeItem(item)->uuid);
    }
    PhotoData *itemPhoto(const HistoryItem *item) const override {
        auto i = photos.find(fakeItem(item)->uuid);
        return i == photos.end() ? nullptr : i->second.get();
    }
    DocumentData *itemDocument(const HistoryItem *) const override { return nullptr; }
    void showPeerHistory(const QString &name, const QString &messageId) override {
        log.add(QStringLiteral("main.history %1 %2").arg(name, messageId));
    }
    void showPeerProfile(Xmpp::Peer *p) override {
        log.add(QStringLiteral("main.profile ") + p->name());
    }
    void forwardContextItem() override {
        log.add(QStringLiteral("main.forward ") + App::contextItem());
    }
    void deleteContextItem() override {
        log.add(QStringLiteral("main.delete ") + App::contextItem());
    }

    CallLog log;
    FakeHistoryRegistry registry;
    ScopedInstall<App::HistoryRegistry, App::setHistoryRegistry> _useRegistry;
    ScopedInstall<MediaViewer::MediaViewChats, MediaViewer::setMediaViewChats> _useChats;
    Xmpp::User user;
    std::unique_ptr<Xmpp::Peer> peer;
    FakeHistory *history = nullptr;
    QStringList list;
    int knownCount = 0;
    QSet<QString> deletable;
    std::vector<std::unique_ptr<LocalImage>> pictures;
    std::vector<std::unique_ptr<RecordingImage>> fulls;
    std::map<QString, std::unique_ptr<PhotoData>> photos;
};

} // namespace TestSupport
