#pragma once

// The main content on a shown main window with recording pages: every page records what the
// content asks of it as "<page>.<call>" into the frame's log; the feature boxes record what
// they are asked to open. The peers u1,
// u2, u5, u9, the own account and the group u1_7 are in the registry; u1 and u2 are contacts.
// Header-only; a test using it links `main`.

#include "app/window.h"
#include "chat/ScreenShotHost.h"
#include "core/settings.h"
#include "history/HistoryItem.h"
#include "main/mainhistoryscreen.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "main/overview/overviewwidget.h"
#include "main/topbarwidget.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <memory>

namespace TestSupport {

// Every page records what the frame asks of it as "<page>.<call>".
class Dialogs : public MainDialogs {
public:
    Dialogs(QWidget *parent, CallLog *log) : MainDialogs(parent), _log(log) {}
    void activate() override { _log->add("dialogs.activate"); }
    void animShow(const QPixmap &) override { _log->add("dialogs.animShow"); }
    void scrollToPeer(const QString &, const QString &) override {}
    void loadDialogs() override { _log->add("dialogs.load"); }
    // Never loading, so content that asks will not see a load in progress, even right after
    // `loadDialogs`.
    bool dialogsLoading() const override { return false; }
    void destroyData() override { _log->add("dialogs.destroyData"); }
    void removeDialog(Xmpp::Peer *peer) override {
        _log->add("dialogs.removeDialog " + peer->name());
    }
    void removePeer(Xmpp::Peer *peer) override { _log->add("dialogs.removePeer " + peer->name()); }

private:
    // Borrowed, not owned: the log has to outlive the page, because calls such as `destroyData`
    // are written through it too.
    CallLog *_log;
};

// Stands in for the chat screen. It keeps just enough state to answer the content: the open peer,
// a selection and an attention flag set by the test, and an upload counter. Overrides with empty
// bodies are calls that leave no trace in the log.
class ChatScreen : public MainHistory {
public:
    ChatScreen(QWidget *parent, CallLog *log) : MainHistory(parent), _log(log) {}
    // Null until the first `showPeerHistory`, and null again after one with an empty id.
    Xmpp::Peer *peer() const override { return _peer; }
    QString msgUid() const override { return QString(); }
    QList<QString> replyReturns() const override { return {}; }
    void setReplyReturns(const QString &, const QList<QString> &) override {}
    void showPeerHistory(const QString &peerId, const QString &) override {
        // An empty id means that no chat is open. The peer is set before the top bar is touched
        // below, so anything that asks `peer()` in response already gets the new chat.
        _peer = peerId.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerId);
        // Logged for an empty id as well, which gives "history.show " with its trailing space;
        // expected strings must keep that space.
        _log->add("history.show " + peerId);
        // As the chat screen does: the top bar shows no selection for the chat opened.
        if (auto *content = qobject_cast<MainWidget *>(parentWidget())) {
            // The top bar is used without a null check, so it must exist before the first chat is
            // shown. Under a parent that is not a `MainWidget` the whole step is skipped.
            content->topBar()->showSelected(0, false, true);
        }
    }
    void animShow(const QPixmap &, const QPixmap &, bool) override {}
    void animStop() override {}
    void updateScrollColors() override {}
    void topBarClick() override {}
    void activate() override { _log->add("history.activate"); }
    void setInnerFocus() override { _log->add("history.setInnerFocus"); }
    void updateWideMode() override { _log->add("history.updateWideMode"); }
    void hideAttention(bool fast) override {
        // A bool passed to `arg` is written as 1 or 0, so a fast hide reads "history.hideAttention
        // 1".
        _log->add(QString("history.hideAttention %1").arg(fast));
    }
    void start() override { _log->add("history.start"); }
    void updateOnlineDisplay(int left, int width) override {
        _log->add(QString("history.updateOnlineDisplay %1 %2").arg(left).arg(width));
    }
    void peerUpdated(Xmpp::Peer *) override {}
    void onShareContact(const QString &peerName, Xmpp::Peer *contact) override {
        _log->add("history.shareContact " + peerName + " " + contact->name());
    }
    void onSendPaths(const QString &peerName) override {
        _log->add("history.sendPaths " + peerName);
    }
    void uploadFiles(const QStringList &files, int type) override {
        _log->add(QString("history.uploadFiles %1 %2").arg(files.join(',')).arg(type));
    }
    void peerMessagesUpdated() override { _log->add("history.peerMessagesUpdated"); }
    // The flag is left out of the log, so a test cannot tell the two kinds of cancel apart here;
    // the same goes for `updateForwarding`.
    void cancelReply(bool) override { _log->add("history.cancelReply"); }
    void updateForwarding(bool) override { _log->add("history.updateForwarding"); }
    void forwardingCancelled() override { _log->add("history.forwardingCancelled"); }
    void applyDraft(bool parseLinks) override {
        _log->add(QString("history.applyDraft %1").arg(parseLinks));
    }
    void fastShowAtEnd() override { _log->add("history.fastShowAtEnd"); }
    void historyToDown(History *history) override {
        // A null history is accepted and logs an empty name after the space.
        _log->add("history.historyToDown " + (history ? history->peerName() : QString()));
    }
    // Looks only at whether the data has URLs: a dragged file gives 1, plain text or an image
    // without a URL gives 0.
    int getDragState(const QMimeData *data) const override { return data->hasUrls() ? 1 : 0; }
    void onFilesDrop(const QMimeData *data) override {
        // `value(0)` yields an empty URL when there is none, where indexing would fail. Only the
        // first URL is recorded, however many are dropped.
        _log->add("history.filesDrop " + data->urls().value(0).toString());
    }
    // The uploads record what they got and answer with a fresh uid ("up1", "up2", ...).
    QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool attention,
                               const QString &replyUid, const QString &peerName) override {
        // Sizes stand for the pictures: a 640x480 image with a 90x67 thumbnail becomes "photo
        // 640x480 90x67". A null image shows as 0x0.
        return upload(QString("photo %1x%2 %3x%4")
                          .arg(full.width())
                          .arg(full.height())
                          .arg(thumb.width())
                          .arg(thumb.height()),
                      attention, replyUid, peerName);
    }
    QString uploadAudioContent(const QByteArray &bytes, int duration, bool attention,
                               const QString &replyUid, const QString &peerName) override {
        // The bytes go into the log as text, so tests should pass short readable content instead
        // of real audio.
        return upload(QString("audio %1 %2").arg(QString::fromLatin1(bytes)).arg(duration),
                      attention, replyUid, peerName);
    }
    QString uploadVideoPath(const QString &path, const QImage &thumb, bool attention,
                            const QString &replyUid, const QString &peerName) override {
        // Only the file name is kept, so the entry is the same whichever directory the test's file
        // lies in.
        return upload(QString("video %1 %2x%3")
                          .arg(QFileInfo(path).fileName())
                          .arg(thumb.width())
                          .arg(thumb.height()),
                      attention, replyUid, peerName);
    }
    QString uploadDocumentPath(const QString &path, bool attention, const QString &replyUid,
                               const QString &peerName) override {
        return upload("document " + QFileInfo(path).fileName(), attention, replyUid, peerName);
    }
    void onDeleteContextSure() override { _log->add("history.deleteContextSure"); }
    void onDeleteSelectedSure() override { _log->add("history.deleteSelectedSure"); }
    void onRemoteDestroyContextSure() override { _log->add("history.remoteDestroyContextSure"); }
    void onRemoteDestroySelectedSure() override { _log->add("history.remoteDestroySelectedSure"); }
    void onForwardSelected() override { _log->add("history.forwardSelected"); }
    void onDeleteSelected() override { _log->add("history.deleteSelected"); }
    void onRemoteDestroySelected() override { _log->add("history.remoteDestroySelected"); }
    void onMoveToCategorySelected() override { _log->add("history.moveToCategorySelected"); }
    void onClearSelected() override { _log->add("history.clearSelected"); }
    // Replaces the caller's map with `selected` instead of adding to it, so entries already in the
    // map are lost. The flag is ignored.
    void fillSelectedItems(QMap<QString, HistoryItem *> &into, bool) override {
        _log->add("history.fillSelectedItems");
        into = selected;
    }
    void onGroupMembers() override { _log->add("history.groupMembers"); }
    void showAttention() override { _log->add("history.showAttention"); }
    bool isInAttention() const override { return attention; }
    // Deletes by message uid; the overload below deletes by sender and logs under another word,
    // "deleteSenders", so that the two can be told apart.
    void deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) override {
        _log->add("history.deleteMessages " + peer->name() + " " +
                  QStringList(uids.toList()).join(','));
    }
    void deleteMessages(const QString &peer, const QStringList &senders, uint64 before) override {
        // The two-argument `arg` fills %1 and %2 in one pass, so a percent sign in the peer's name
        // cannot catch the senders' text.
        _log->add(
            QString("history.deleteSenders %1 %2 %3").arg(peer, senders.join(',')).arg(before));
    }
    bool remoteDestroyMessages(const QString &peer, const QStringList &uids) override {
        _log->add("history.remoteDestroy " + peer + " " + uids.join(','));
        // Reports success whatever the input, so callers take their success path.
        return true;
    }
    void peerRemoteDestroyReceived(const QString &peer, const QString &user,
                                   quint64 time) override {
        _log->add(QString("history.peerRemoteDestroy %1 %2 %3").arg(peer, user).arg(time));
    }
    void itemResized(HistoryItem *item, bool) override {
        // The item may be null, which logs the bare call name. `msgUpdated` below has no such
        // check and needs a real item.
        _log->add(item ? "history.itemResized " + item->uuid() : QString("history.itemResized"));
    }
    void relayout() override { _log->add("history.relayout"); }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        _log->add("history.msgUpdated " + peer + " " + item->uuid());
    }

    // Filled by the test and handed out by `fillSelectedItems`. The items are not owned and must
    // stay alive while the map holds them.
    QMap<QString, HistoryItem *> selected;
    // Set by the test as the answer of `isInAttention`; `showAttention` and `hideAttention` only
    // log and leave it unchanged.
    bool attention = false;

private:
    // Common end of the four upload calls. Sending /tmp/a.txt to u1 as the first upload, without
    // attention or reply, logs "history.upload document a.txt attention=0 reply= to u1" and
    // returns "up1".
    QString upload(const QString &what, bool attention, const QString &replyUid,
                   const QString &peerName) {
        _log->add(QString("history.upload %1 attention=%2 reply=%3 to %4")
                      .arg(what)
                      .arg(attention)
                      .arg(replyUid, peerName));
        // One counter serves all kinds of upload: a photo followed by a voice message gives "up1",
        // then "up2". It starts again with each new chat screen.
        return QString("up%1").arg(++_uploads);
    }

    CallLog *_log;
    Xmpp::Peer *_peer = nullptr;
    int _uploads = 0;
};

// The test writes `with` to say whose sidebar is open, and the content reads it back through
// `sideBarWith`.
class SideBar : public MainSideBar {
public:
    SideBar(QWidget *parent, CallLog *log) : MainSideBar(parent), _log(log) {}
    QString sideBarWith() const override { return with; }
    void clear() override {
        // Emptied as well as logged, so that content asking `sideBarWith` afterwards sees a closed
        // sidebar.
        with.clear();
        _log->add("sidebar.clear");
    }
    QString with;

private:
    CallLog *_log;
};

template <typename Base>
class Page : public Base {
public:
    Page(QWidget *parent, CallLog *log, Xmpp::Peer *peer) : Base(parent), _log(log), _peer(peer) {}
    Xmpp::Peer *peer() const override { return _peer; }
    int lastScrollTop() const override { return 0; }
    // Shows at once without animating, so the page counts as visible straight after the call.
    // `this->` is required because `Base` is a template parameter and its members are not found by
    // plain name.
    void animShow(const QPixmap &, const QPixmap &, bool, int) override { this->show(); }
    void clear() override {}
    void topBarClick() override {}
    // Profile and overview pages write the same "page.activate", so the log alone does not say
    // which one was activated.
    void activate() override { _log->add("page.activate"); }

protected:
    // Protected so that `Overview` can log its own calls under the "overview." prefix.
    CallLog *_log;
    Xmpp::Peer *_peer;
};

class Overview : public Page<MainOverview> {
public:
    Overview(QWidget *parent, CallLog *log, Xmpp::Peer *peer, int64 category = -2)
        : Page(parent, log, peer), _category(category) {}
    // Fixed: neither the type asked of `createOverview` nor a `switchType` call changes the
    // answer. The category, in contrast, is returned as it was given.
    MediaOverviewType type() const override { return OverviewFiles; }
    void switchType(MediaOverviewType) override {}
    int64 category() const override { return _category; }
    void itemResized(HistoryItem *item, bool) override {
        _log->add(item ? "overview.itemResized " + item->uuid() : QString("overview.itemResized"));
    }
    void onForwardSelected() override { _log->add("overview.forwardSelected"); }
    void onDeleteSelected() override { _log->add("overview.deleteSelected"); }
    void onRemoteDestroySelected() override { _log->add("overview.remoteDestroySelected"); }
    void onMoveToCategorySelected() override { _log->add("overview.moveToCategorySelected"); }
    void onClearSelected() override { _log->add("overview.clearSelected"); }
    void onCleanFileSelected() override { _log->add("overview.cleanFileSelected"); }
    void uploadFileToOrvoCloud() override { _log->add("overview.uploadFileToOrvoCloud"); }

private:
    int64 _category;

public:
    int lastWidth() const override { return width(); }
    void fastShow(bool, int) override { show(); }
    void onDeleteContextSure() override { _log->add("overview.deleteContextSure"); }
    void onDeleteSelectedSure() override { _log->add("overview.deleteSelectedSure"); }
};

// The factory through which the content gets its pages. Each `real...` flag is read when that page
// is created, so changing it later has no effect on a page that already exists.
class Pages : public MainPages {
public:
    explicit Pages(CallLog *log) : _log(log) {}
    // Pages are created as children of the main widget, and Qt deletes them with it.
    MainDialogs *createDialogs(MainWidget *parent) override { return new Dialogs(parent, _log); }
    MainHistory *createHistory(MainWidget *parent) override {
        if (realChatScreen) return new MainHistoryScreen(parent);
        return new ChatScreen(parent, _log);
    }
    MainTopBar *createTopBar(MainWidget *parent) override {
        if (realTopBar) return new TopBarWidget(parent);
        return new MainTopBar(parent);
    }
    // The real top bar instead of a bar without buttons.
    bool realTopBar = false;
    MainSideBar *createSideBar(MainWidget *parent) override { return new SideBar(parent, _log); }
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool) override {
        // Profiles log their creation; overviews do not, so a new overview has to be checked
        // through the widget itself.
        _log->add("create profile " + peer->name());
        return new Page<MainProfile>(parent, _log, peer);
    }
    MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type,
                                 int64 category) override {
        // Only the real screen receives the type; the recording one drops it.
        if (realOverview) return new OverviewWidget(parent, peer, type, category);
        return new Overview(parent, _log, peer, category);
    }
    // The real shared-files screen instead of the recording one.
    bool realOverview = false;
    // Null stands for no group window, in both functions.
    MainGroupWindow *createGroupVote(const QString &, uint64) override { return nullptr; }
    MainGroupWindow *createGroupReview(const QString &, uint64) override { return nullptr; }

    // The real chat screen instead of the recording one.
    bool realChatScreen = false;

private:
    CallLog *_log;
};

// The widgets made here have no parent and no pointer to them is kept, so whoever asks for one has
// to take it over.
class Boxes : public MainFeatureBoxes {
public:
    explicit Boxes(CallLog *log) : _log(log) {}
    QWidget *createTopArticles(int width) override {
        _log->add(QString("boxes.topArticles %1").arg(width));
        return new QWidget;
    }
    QWidget *createWorkspace(const QString &title) override {
        _log->add("boxes.workspace " + title);
        return new QWidget;
    }
    LayeredWidget *createConferenceChooser(const QString &name, int kind,
                                           Xmpp::Peer *group) override {
        // The group's name is read unconditionally, so a conference chooser needs a non-null
        // group.
        _log->add(QString("boxes.conference %1 %2 %3").arg(name).arg(kind).arg(group->name()));
        return new InformBox("chooser");
    }

private:
    CallLog *_log;
};

// Logs hiding and showing the main window, so a test can check their order around a screenshot.
// Images are discarded and photo uploads answer with an empty uid.
class ShotHost : public ScreenShotHost {
public:
    explicit ShotHost(CallLog *log) : _log(log) {}
    bool contentExists() const override { return true; }
    void hideMainWindow() override { _log->add("shot.hideMainWindow"); }
    void showMainWindow() override { _log->add("shot.showMainWindow"); }
    void uploadImage(const QImage &) override {}
    QString uploadPhotoContent(const QImage &, const QImage &, bool, const QString &,
                               const QString &) override {
        return QString();
    }

private:
    CallLog *_log;
};

// The member order matters: members are built from top to bottom before the constructor body runs
// and destroyed in reverse. Each object therefore comes after those whose address it takes.
struct Frame {
    explicit Frame(bool wide, bool realTopBar = false) {
        // Has to precede the creation of the window, whose content asks `Pages` for its top bar.
        // That is why this flag is a constructor argument.
        pages.realTopBar = realTopBar;
        // Set before the window exists, so the content starts in the wanted mode instead of
        // switching to it.
        cSetWideMode(wide);
        for (const char *name : {"u1", "u2", "u5", "u9"}) {
            Xmpp::User user{QString::fromLatin1(name)};
            Xmpp::peerData()->addUser(&user, false);
        }
        Xmpp::User self{QLatin1String(kSessionSelf)};
        Xmpp::peerData()->addUser(&self, false);
        Xmpp::Group group{QStringLiteral("u1_7")};
        Xmpp::peerData()->addGroup(&group, false);
        // u5 and u9 are left out on purpose of the list: they give tests peers that are known
        // without being contacts.
        Xmpp::peerData()->setContacts({"u1", "u2"}, false);
        shown = std::make_unique<ShownWindow>();
        shown->window->resize(wide ? 1000 : 690, 700);
        // Delivers the pending resize and show events while their calls can still be discarded.
        // With the two steps swapped, start-up entries would appear in the test's log.
        QCoreApplication::processEvents();
        log.clear();
    }
    ~Frame() {
        // The window goes first because its pages hold raw `Peer` pointers from the registry. Left
        // to member destruction, it would outlive the `clear()` below.
        shown.reset();
        Xmpp::peerData()->clear();
    }
    TWindow *window() const { return shown->window.get(); }
    // An unchecked cast: usable only while the window has its main content.
    MainWidget *main() const { return static_cast<MainWidget *>(window()->mainWidget()); }
    Xmpp::Peer *peer(const char *name) const {
        return Xmpp::peerData()->peer(QString::fromLatin1(name));
    }
    // Holds because `Pages` has no real variant of the sidebar. The same cast to `ChatScreen`
    // would be wrong once `realChatScreen` is set.
    SideBar *sideBar() const { return static_cast<SideBar *>(main()->sideBar()); }
    // The visible children, in a fixed order.
    QString visible() const {
        MainWidget *m = main();
        QStringList names;
        // Skips pages that do not exist. `isHidden` asks about the widget's own state and not its
        // ancestors', so the result does not depend on the window being on screen. A wide frame
        // with an open chat could give "dialogs topbar history".
        auto add = [&names](QWidget *w, const char *name) {
            if (w && !w->isHidden()) names << name;
        };
        add(m->dialogsWidget(), "dialogs");
        add(m->topBar(), "topbar");
        add(m->historyWidget(), "history");
        add(m->profileWidget(), "profile");
        add(m->overviewWidget(), "overview");
        add(m->sideBar(), "sidebar");
        add(m->hider(), "hider");
        return names.join(' ');
    }

    InitOpenSSL openssl;
    SessionFixture session;
    // Declared before the fakes that store its address, so it is still alive when they are
    // destroyed.
    CallLog log;
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    // Comes after the object it installs and so is destroyed before it; the two pairs below follow
    // the same order.
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    Pages pages{&log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    Boxes boxes{&log};
    ScopedInstall<MainFeatureBoxes, &setMainFeatureBoxes> useBoxes{&boxes};
    std::unique_ptr<ShownWindow> shown;
};

} // namespace TestSupport
