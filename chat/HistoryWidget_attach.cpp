// The composer's attach, photo, screenshot, video-call, poll and review buttons with their
// visibility; the file dialogs; several files sent at once with their checks; files passed from
// outside; voice clips handed over by the recorder.

#include "chat/HistoryWidget.h"

#include "app/LinkTargets.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/AttachmentMessage.h"
#include "chat/AttachmentRules.h"
#include "chat/ChatScreenHost.h"
#include "chat/ScreenShotStarter.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/filedialog.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Recorded voice runs at this many samples a second.
constexpr int kVoiceSampleRate = 48000;

QString extensionsFilter(const QStringList &extensions) {
    return QStringLiteral("*") + extensions.join(QStringLiteral(" *"));
}

// Opening a FIFO for reading would wait for a writer; anything but a regular file counts as
// held by another program.
bool readable(const QFileInfo &info) {
    if (!info.isFile()) return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    file.close();
    return true;
}

} // namespace

void HistoryWidget::raiseWindow() const {
    if (TWindow *window = App::wnd()) window->activateWindow();
}

Xmpp::Peer *HistoryWidget::attachTarget(const QString &peerName) const {
    if (validString(peerName)) return Xmpp::peerData()->peer(peerName);
    return _peer;
}

void HistoryWidget::showAttachBox(const QString &text, bool held) const {
    Ui::showLayer(new InformBox(text, QString(), st::defaultBoxButton), false, held, false);
}

bool HistoryWidget::attentionFor(Xmpp::Peer *peer, bool attention) {
    if (!attention) return false;
    if (isInAttention()) hideAttention(false);
    return attentionAllowed(peer);
}

void HistoryWidget::onDocumentSelect() {
    if (!_peer) return;
    if (_peer->isCustomerServer()) {
        showAttachBox(lang(lng_attach_file_not_send_to_orvo_pondra), false);
    } else if (_peer->isChannel()) {
        showAttachBox(lang(lng_channel_not_support_send_file), false);
    } else {
        _field.onDocumentClick();
    }
}

void HistoryWidget::onPhotoSelect() {
    if (_peer) _field.onPhotoClick();
}

void HistoryWidget::onDocumentBtnClick() {
    if (!_peer) return;
    if (_peer->isCustomerServer()) {
        showAttachBox(lang(lng_attach_file_not_send_to_orvo_pondra), false);
        return;
    }
    if (_peer->isChannel()) {
        showAttachBox(lang(lng_channel_not_support_send_file), false);
        return;
    }
    _attachMenu.fastHide();
    if (cDefaultAttach() != dbidaDocument) {
        cSetDefaultAttach(dbidaDocument);
        Local::writeUserSettings();
    }
    const QString filter = cFileFilterAll() + QStringLiteral(";;Image files (") +
                           extensionsFilter(cImgExtensions()) + QStringLiteral(");;Photo files (") +
                           extensionsFilter(cPhotoExtensions()) + QStringLiteral(")");
    QStringList files;
    QByteArray content;
    if (filedialogGetOpenFiles(files, content, lang(lng_choose_files), filter)) {
        uploadFiles(files, PrepareMediaDocument);
    }
}

void HistoryWidget::onPhotoBtnClick() {
    if (!_peer) return;
    _attachMenu.fastHide();
    if (cDefaultAttach() != dbidaPhoto) {
        cSetDefaultAttach(dbidaPhoto);
        Local::writeUserSettings();
    }
    const QString filter = QStringLiteral("Image files (") + extensionsFilter(cImgExtensions()) +
                           QStringLiteral(");;Photo files (") +
                           extensionsFilter(cPhotoExtensions()) + QStringLiteral(");;") +
                           cFileFilterAll();
    QStringList files;
    QByteArray content;
    if (filedialogGetOpenFiles(files, content, lang(lng_choose_images), filter)) {
        uploadFiles(files, PrepareMediaPhoto);
    }
}

void HistoryWidget::onScreenShotBtnClick() {
    // The saved mode, 160 ms later: the capture needs nothing of this screen.
    ScreenShotStarter::startSavedModeSoon();
}

void HistoryWidget::onScreenShotWithAppSelect() {
    _screenShotMenu.fastHide();
    if (cScreenShotType() != dbisstCaptureNow) {
        cSetScreenShotType(dbisstCaptureNow);
        Local::writeUserSettings();
    }
    _field.onScreenShotClick();
}

void HistoryWidget::onScreenShotWithoutAppSelect() {
    _screenShotMenu.fastHide();
    if (cScreenShotType() != dbisstHideWindowFirst) {
        cSetScreenShotType(dbisstHideWindowFirst);
        Local::writeUserSettings();
    }
    _field.onScreenShotClick();
}

void HistoryWidget::onVideoCallBtnClick() {
    if (!_peer) return;
    if (ChatScreenHost *host = Chat::chatScreenHost()) host->startVideoCall(_peer);
}

bool HistoryWidget::canShowVideoCallBtn() {
    if (!_peer || !Xmpp::server().functionInfo.openMcu) return false;
    if (_peer->isGroup()) return true;
    return _peer->isUser() && !_peer->isSelf() && !_peer->isCustomerServer() &&
           Xmpp::peerData()->isContact(_peer->name());
}

void HistoryWidget::onGroupVoteBtnClick() {
    App::MainContentTargets *content = App::mainContentTargets();
    if (_peer && _peer->isGroup() && content) content->showGroupVote(_peer->name(), uint64(-1));
}

void HistoryWidget::onGroupReviewBtnClick() {
    App::MainContentTargets *content = App::mainContentTargets();
    if (_peer && _peer->isGroup() && content) content->showGroupReview(_peer->name(), uint64(-1));
}

bool HistoryWidget::canShowGroupFeatureBtn() { return _peer && _peer->isGroup(); }

void HistoryWidget::uploadFilePath(const QString &path, PrepareMediaType type, QString replyTo,
                                   QString peerName) {
    if (type == PrepareMediaPhoto) {
        uploadPhotoPath(path, replyTo, peerName);
    } else if (type == PrepareMediaDocument) {
        (void)uploadDocumentPath(path, isInAttention(), replyTo, peerName);
    }
}

void HistoryWidget::uploadFiles(const QStringList &paths, PrepareMediaType type) {
    if (!_history || paths.isEmpty()) return;
    if (paths.size() == 1 && !QFileInfo(paths.front()).isDir()) {
        // A single file is checked on its way, with its own boxes.
        uploadFilePath(paths.front(), type, QString(), QString());
        return;
    }
    raiseWindow();
    bool big = false, missing = false, occupied = false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            LOG_E(QStringLiteral("File not existed: %1, cannot upload !").arg(path));
            missing = true;
        } else if (!readable(info)) {
            LOG_E(QStringLiteral("File occupied: %1, cannot upload !").arg(path));
            occupied = true;
        } else if (Attach::uploadTooBig(info.size())) {
            LOG_E(QStringLiteral("upload file: %1, bigger than:%2 MB, cannot upload !")
                      .arg(path)
                      .arg(Attach::kUploadMaxMiB));
            big = true;
        } else {
            uploadFilePath(path, type, QString(), QString());
        }
    }
    if (big) {
        showAttachBox(lng_has_some_big_files(lt_file_size, QString::number(Attach::kUploadMaxMiB)),
                      false);
    } else if (missing) {
        showAttachBox(lang(lng_some_files_not_exist), false);
    } else if (occupied) {
        showAttachBox(lang(lng_some_files_occupied), false);
    }
    cancelReply(lastForceReplyReplied(QString()));
}

void HistoryWidget::onSendPaths(const QString &peerName) {
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->showPeerHistory(peerName, QString(), false);
    }
    if (!_history) return;
    const QStringList paths = cSendPaths();
    if (paths.size() == 1) {
        uploadFilePath(QFileInfo(paths.front()).absoluteFilePath(), PrepareMediaDocument, QString(),
                       QString());
        return;
    }
    QStringList absolute;
    for (const QString &path : paths) absolute << QFileInfo(path).absoluteFilePath();
    if (!absolute.isEmpty()) uploadFiles(absolute, PrepareMediaDocument);
}

void HistoryWidget::onAudioRecordDone(QByteArray data, int samples, QString text) {
    if (!_peer) return;
    (void)uploadAudioContent(data, samples / kVoiceSampleRate, isInAttention(), QString(), text);
    cancelReply(false);
}

void HistoryWidget::onAudioRecordDoneFor(const QString &peerName, QByteArray data, int samples) {
    if (peerName.isEmpty()) {
        onAudioRecordDone(data, samples, QString());
        return;
    }
    // The clip belongs to the chat it was recorded in; the open chat's modes count only there.
    // A chat that is gone by now gets nothing (the upload finds no target).
    const bool open = _peer && _peer->name() == peerName;
    (void)uploadAudioContent(data, samples / kVoiceSampleRate, open && isInAttention(), QString(),
                             peerName);
    if (open) cancelReply(false);
}

QString HistoryWidget::uploadAudioContent(const QByteArray &data, int duration, bool attention,
                                          QString replyTo, QString peerName) {
    raiseWindow();
    Xmpp::Peer *peer = attachTarget(peerName);
    if (!peer) return QString();
    attention = attentionFor(peer, attention);
    const QString uid = Xmpp::clientMsgUniqueId();
    const QString name = peer->name();
    const QString prefix = Attach::cloudPrefix(peer);
    const bool security = Attach::mediaSecurity(peer);
    const QString composerReply = _replyToUid;
    QPointer<HistoryWidget> screen(this);
    _fileCacheQueue.addTask(
        new FileCacheTask(data, [=](QString path, QString fileName, qint64 size) {
            if (!screen) return;
            MemoryEntry entry;
            entry.uid = uid;
            entry.peerName = name;
            entry.prefix = prefix;
            entry.security = security;
            entry.attention = attention;
            entry.replyTo = replyTo;
            entry.composerReply = composerReply;
            entry.voice = data;
            entry.duration = duration;
            screen->audioCached(entry, path, fileName, size);
        }));
    return uid;
}
