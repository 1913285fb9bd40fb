/*
 * Builds and runs the shared-files rows that stand for documents, voice messages and pictures.
 * Each factory feeds its message to the matching App registry, returns null when no record comes
 * back, and otherwise fills the row's texts, icon and transfer state. Painting goes through
 * paintLines(), to which each row kind passes its picture and whether it has a status text.
 * decorateContextMenu() builds the menu, with the row kinds supplying wording and file entries,
 * and connects the entries by slot name to the receiver. For documents and voice messages update()
 * reads the media record again, and `ready` and `progress` then decide what a click or the menu
 * offers.
 */
#include "main/overview/overviewfilenodes.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/OpenWith.h"
#include "app/appaccessors.h"
#include "app/savefilename.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/settings.h"
#include "files/AudioFileDownloder.h"
#include "files/OrvoCloudFileDownloader.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QDir>

namespace {

// The slot is a SLOT() string matched at run time, so the compiler does not notice when the
// receiver lacks it. Renaming a menu slot in the receiver has to be followed in this file by hand.
void addEntry(PopupMenu *menu, LangKey key, const QObject *receiver, const char *slot) {
    menu->addAction(lang(key), receiver, slot)->setEnabled(true);
}

// An empty result stands for an empty name, no peer registry or an unknown peer alike. Callers
// then leave the sender line blank instead of showing the raw name.
QString knownName(const QString &name) {
    if (name.isEmpty()) return QString();
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *peer = peers ? peers->peer(name) : nullptr;
    return peer ? peer->displayName() : QString();
}

// Goes by the message's source and not its direction, so a message that has the own account as its
// source reads as sent by oneself even when it is not marked as sent.
QString receivedSender(const Xmpp::Message *message) {
    if (message->src() == Xmpp::selfName()) return lang(lng_media_send_self);
    const QString name = knownName(message->src());
    return name.isEmpty() ? QString() : lng_media_sender(lt_sender, name);
}

} // namespace

OverviewModelMediaNode::OverviewModelMediaNode(const QString &uid) : OverviewModelNode(uid) {}

// Direction is tested first, then the kind of chat. A received message names its source; a message
// sent to a group reads as one's own; a message sent to a user names the receiver in category -3
// and the source elsewhere. A null message gives an empty line.
QString OverviewModelMediaNode::senderLine(const Xmpp::Message *message, int category) {
    if (!message) return QString();
    if (message->dir() != Xmpp::Message::Send) return receivedSender(message);
    const QString with = message->with();
    if (Xmpp::Peer::checkNameIsGroup(with)) return lang(lng_media_send_self);
    if (Xmpp::Peer::checkNameIsUser(with)) {
        // Category -3 lists files of several chats together, so for a sent file the useful name is
        // the person it went to. In the other categories the chat is known already and the source
        // is named instead.
        if (category != -3) return receivedSender(message);
        // What went to the own chat is the own cloud's: stored by oneself, sent to no one.
        if (with == Xmpp::selfName()) return lang(lng_media_send_self);
        const QString name = knownName(with);
        return name.isEmpty() ? QString() : lng_media_receiver(lt_receiver, name);
    }
    // A chat name that is neither a group's nor a user's gets no sender line.
    return QString();
}

// Every gap, be it no message, no registry or a chat that is no group, answers false. The menu
// then leaves out the clean entry unless the category is -3.
bool OverviewModelMediaNode::managesGroupOf(const QString &uid) {
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    Xmpp::Peers *peers = Xmpp::peerData();
    if (!message || !peers) return false;
    Xmpp::Group *group = peers->group(message->with());
    if (!group) return false;
    const QString self = Xmpp::selfName();
    return group->owner() == self || group->isManager(self);
}

// The sender line is worked out once, here, and is not refreshed by update(). A factory may
// replace single texts afterwards, as the one for voice messages does with the size.
void OverviewModelMediaNode::fillFrom(const Xmpp::Message *message, int category) {
    // The timestamp is in milliseconds and becomes local time: 3661000 reads 01:01:01 where local
    // time is UTC.
    time = QDateTime::fromMSecsSinceEpoch(qint64(message->timestampUint()));
    // The floor of 0 is applied while the value is still signed. Cast directly, a size of -1 would
    // become 4294967295.
    size = quint32(qMax<qint64>(0, message->attachment().sourceSize()));
    sizeText.setText(st::normalFont, formatSizeText(size), _defaultOptions);
    timeText.setText(st::normalFont, time.toString(QStringLiteral("HH:mm:ss")), _defaultOptions);
    senderText.setText(st::normalFont, senderLine(message, category), _defaultOptions);
}

// Needs `icon` and `height` to be set, so the factories call it after choosing the icon. Icon
// pixels are divided by the screen's factor first: a row 60 high with an icon of 80 pixels at
// factor 2 gets (60 - 40) / 2 = 10 above and below.
void OverviewModelMediaNode::centreIcon() {
    const int d = Overview::retinaDivisor();
    const int top = (height - icon.height() / d) / 2;
    margins = QMargins(st::overviewNodeLeft, top, st::overviewNodeLeft, top);
}

// The point is relative to the row's own corner, unlike the one decorateContextMenu() gets, which
// is relative to the whole list content.
QCursor OverviewModelMediaNode::getCursor(QPoint pos) {
    return QCursor(QRect(0, 0, width, height).contains(pos) ? Qt::PointingHandCursor
                                                            : Qt::ArrowCursor);
}

// Expects a painter already moved to the row's top left corner. The name, the sender and the line
// of status, size and time are centred as one block, so hiding the sender moves the other two
// together instead of leaving a gap.
void OverviewModelMediaNode::paintLines(Painter &p, const QPixmap &picture, bool separator,
                                        bool hovered, bool selected, bool hideSender,
                                        bool withStatus) {
    // Selection wins over hover, so a selected row does not change its background under the mouse.
    if (selected) {
        p.fillRect(0, 0, width, height, st::dlgActBG->brush);
    } else if (hovered) {
        p.fillRect(0, 0, width, height, st::contactsBgOver->brush);
    }
    p.drawPixmap(margins.left(), margins.top(), picture);
    const int d = Overview::retinaDivisor();
    // The text column is measured from `icon` even when a thumbnail is drawn. Thumbnails are
    // requested in the icon's size, so the text does not jump when one arrives.
    const int x = margins.left() + icon.width() / d + spacing;
    const int senderHeight = hideSender ? 0 : senderText.minHeight();
    // With a height of 60 and lines of 16, three lines start at (60 - 48) / 2 = 6 and two lines,
    // without the sender, at (60 - 32) / 2 = 14.
    int y = (height - firstText.minHeight() - senderHeight - timeText.minHeight()) / 2;
    const int right = width - margins.right();

    p.setFont(st::semiboldFont->qfont);
    p.setPen(st::linksDateColor);
    // The floor of 0 keeps the width from going negative when the row is narrower than its icon
    // and margins.
    firstText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    y += firstText.minHeight();

    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    if (!hideSender) {
        senderText.drawLeftElided(p, x, y, qMax(0, right - x), width);
        y += senderText.minHeight();
    }
    int x2 = x;
    // `progress` is -1 at rest, so 0 already counts as a running transfer. Without a status the
    // size moves left to the start of the text column.
    if (withStatus && (ready || progress >= 0)) {
        statusText.drawLeftElided(p, x2, y, qMax(0, right - x2), width);
        // The full text width is added even if the text was cut short. x2 can therefore pass the
        // right margin, and the next text then gets a width of 0.
        x2 += statusText.maxWidth() + spacing;
    }
    sizeText.drawLeftElided(p, x2, y, qMax(0, right - x2), width);
    x2 += sizeText.maxWidth() + spacing;
    timeText.drawLeftElided(p, x2, y, qMax(0, right - x2), width);

    if (separator) {
        p.setFont(st::contactsStatusFont->qfont);
        p.setPen(st::boxScrollShadowBg);
        // Drawn on the row's last pixel line, so it stays inside the band that is repainted for
        // this row.
        p.drawLine(x, height - 1, width, height - 1);
    }
}

// Makes one of two menus. When the point is not over the row only selection entries and, in select
// mode, entries for the whole selection are offered; over the row come the message, file and
// selection entries. Both paths return true, which tells the caller to show the menu.
bool OverviewModelMediaNode::decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                                                 DecorateCtxMenuParam param) {
    // Looked up each time a menu opens, so a change of the group's owner or managers shows in the
    // next menu.
    const bool manager = managesGroupOf(uid);
    const bool cleans = param.category == -3 || manager;
    // Moving to another category makes sense only for the own chat's cloud categories, and -3 is
    // not one of them.
    const bool files = param.selfChat && param.category != -3;
    const QPoint pos = param.pos;
    // `pos` is in content coordinates, so the row's `top` takes part in the test. For a row at 120
    // with height 60, y from 120 to 180 counts as over it.
    const bool over = pos.x() >= 0 && pos.x() <= width && pos.y() >= top && pos.y() <= top + height;
    if (!over) {
        if (param.selectMode && param.selected) {
            addEntry(menu, lng_context_clear_selection, receiver, SLOT(onClearSelected()));
        } else {
            addEntry(menu, lng_context_select_msg, receiver, SLOT(selectMessage()));
        }
        if (param.selectMode) {
            if (!param.selfChat) {
                addEntry(menu, lng_context_store_to_cloud, receiver, SLOT(storeToOrvoCloud()));
            } else if (files) {
                addEntry(menu, lng_context_move_to_category, receiver, SLOT(setToCategory()));
            }
            if (cleans)
                addEntry(menu, lng_context_clean_files, receiver, SLOT(cleanFileSelectedItems()));
        }
        return true;
    }
    addEntry(menu, lng_context_to_msg, receiver, SLOT(goToMessage()));
    if (!param.selfChat) {
        addEntry(menu, lng_context_store_to_cloud, receiver, SLOT(storeToOrvoCloud()));
    } else if (files) {
        addEntry(menu, lng_context_move_to_category, receiver, SLOT(setToCategory()));
    }
    if (cleans) {
        // Only the wording differs. Both entries call the same slot, and the receiver decides by
        // its select mode whether the selection or this row alone is cleaned.
        addEntry(menu, param.selectMode ? lng_context_clean_files : lng_context_clean_file,
                 receiver, SLOT(cleanFileSelectedItems()));
    }
    addFileActions(menu, receiver);
    if (param.selectMode) {
        addEntry(menu, lng_context_forward_selected, receiver, SLOT(onForwardSelected()));
        // Where singleChatFiles is set the delete entries are left out. The list sets it for
        // category -3, where `cleans` is true, so the clean entry takes their place.
        if (!param.singleChatFiles)
            addEntry(menu, lng_context_delete_selected, receiver, SLOT(onDeleteSelected()));
        if (param.selected) {
            addEntry(menu, lng_context_clear_selection, receiver, SLOT(onClearSelected()));
        } else {
            addEntry(menu, lng_context_select_msg, receiver, SLOT(selectMessage()));
        }
    } else {
        // These texts are already translated strings that differ by row kind, so they bypass
        // addEntry(), which takes a language key.
        const MenuTexts texts = menuTexts();
        menu->addAction(texts.forward, receiver, SLOT(forwardMessage()))->setEnabled(true);
        if (!param.singleChatFiles)
            menu->addAction(texts.remove, receiver, SLOT(deleteMessage()))->setEnabled(true);
        menu->addAction(texts.select, receiver, SLOT(selectMessage()))->setEnabled(true);
    }
    return true;
}

// ---- Rows with a local copy

OverviewModelLocalFileNode::OverviewModelLocalFileNode(const QString &uid)
    : OverviewModelMediaNode(uid) {}

void OverviewModelLocalFileNode::click(QPoint pos) {
    if (QRect(0, 0, width, height).contains(pos)) openFile();
}

// While a transfer runs, `progress` is 0 or more and neither branch is taken, so a second click
// does not start a second download.
void OverviewModelLocalFileNode::openFile() {
    if (ready) {
        open();
    } else if (progress < 0) {
        download(true);
    }
}

// `ready` may be out of date if the file was deleted outside the program. The path is therefore
// asked for again with a look at the file itself, and an empty answer leads to a download.
bool OverviewModelLocalFileNode::open() {
    const QString path = localFile(true);
    if (path.isEmpty()) {
        download(true);
    } else {
        App::openReceivedFile(path, false);
    }
    return true;
}

bool OverviewModelLocalFileNode::showInFolder() {
    const QString path = localFile(true);
    if (path.isEmpty()) {
        download(true);
    } else {
        App::showReceivedInFolder(path);
    }
    return true;
}

// Offers one of three sets of entries: a local copy, nothing on the way, or a transfer running.
// The choice rests on the state of the last update(), which is why open() and showInFolder() check
// the file again when they run.
void OverviewModelLocalFileNode::addFileActions(PopupMenu *menu, const QObject *receiver) {
    if (ready) {
        addEntry(menu, lng_context_open_file, receiver, SLOT(openContextFile()));
        addEntry(menu, revealsInFinder() ? lng_context_show_in_finder : lng_context_show_in_folder,
                 receiver, SLOT(showContextInFolder()));
        addEntry(menu, lng_context_save_file, receiver, SLOT(saveContextFile()));
    } else if (progress < 0) {
        addEntry(menu, lng_context_download_file, receiver, SLOT(downloadContextFile()));
    } else {
        addEntry(menu, lng_context_cancel_download, receiver, SLOT(cancelContextDownload()));
    }
}

// ---- Files

OverviewModelNormalFileNode::OverviewModelNormalFileNode(const QString &uid)
    : OverviewModelLocalFileNode(uid) {}

// Null when the registry has no record for the message, and then no row is made. The factory keeps
// no pointer to the new row, so it belongs to the caller.
OverviewModelNode *OverviewModelNormalFileNodeFactory::create(int category) {
    const QString id = message->uniqueId();
    DocumentData *document =
        App::feedDocument(id, message->attachment(), message->security(), message->timestampUint());
    if (!document) return nullptr;
    auto *node = new OverviewModelNormalFileNode(id);
    node->type = OverviewModelNode::TypeFile;
    node->document = document;
    // The name is the peer's: no folder part survives, and "." or ".." is no name.
    node->title =
        App::cleanReceivedFileName(message->attachment().sourceUrl().section(QLatin1Char('/'), -1));
    node->fillFrom(message, category);
    node->thumb = document->thumb;
    // Requested now so that it can be there for a later paint; until it is loaded paint() draws
    // `icon`.
    if (!node->thumb->loaded()) node->thumb->load(false, true);
    const QString path = document->already(false);
    const QPixmap local = Overview::localPictureIcon(path);
    // A local picture serves as its own icon. When none can be made, the icon is chosen by the
    // file name.
    node->icon = local.isNull() ? Overview::iconByFileName(node->title) : local;
    node->ready = !path.isEmpty();
    node->statusText.setText(st::normalFont,
                             node->ready ? lang(lng_media_already_download) : QString(),
                             _defaultOptions);
    // A transfer already running is not looked for here; update() picks it up from the document.
    node->progress = -1;
    node->centreIcon();
    node->firstText.setText(st::normalFont, node->title, _defaultOptions);
    return node;
}

// The thumbnail replaces the icon only if it is loaded, has data and has a real size. Whenever one
// of these tests or the scaling fails, the icon is drawn, so the row is not left without a
// picture.
void OverviewModelNormalFileNode::paint(Painter &p, bool separator, bool hovered, bool selected,
                                        bool hideSender) {
    QPixmap picture = icon;
    if (thumb->loaded() && !thumb->isNull() && !thumb->savedData().isEmpty() &&
        thumb->width() > 0 && thumb->height() > 0) {
        const int d = Overview::retinaDivisor();
        const QPixmap covered = Overview::coveredThumb(*thumb.get(), icon.size() / d);
        if (!covered.isNull()) picture = covered;
    }
    paintLines(p, picture, separator, hovered, selected, hideSender, true);
}

// An upload is looked at first, then a running loader, then the resting state. During a transfer
// the status text is rebuilt only when the offset has moved.
void OverviewModelNormalFileNode::update() {
    ready = !document->already(false).isEmpty();
    if (document->status != MediaFileUploading) {
        if (document->loader) {
            const int received = document->loader->currentOffset();
            // As `progress` rests at -1, a first offset of 0 counts as a change and the status
            // text appears before any byte has arrived.
            if (received != progress) {
                progress = received;
                statusText.setText(st::normalFont, formatDownloadText(progress, document->size),
                                   _defaultOptions);
            }
        } else {
            // Reached when a download has ended, was cancelled or never ran. Going back to -1 lets
            // a click or the menu start a download again.
            progress = -1;
            if (ready) {
                const QPixmap local = Overview::localPictureIcon(document->already(false));
                if (!local.isNull()) icon = local;
            }
            statusText.setText(st::normalFont, ready ? lang(lng_media_already_download) : QString(),
                               _defaultOptions);
        }
    } else if (document->uploadOffset != progress) {
        // Upload and download share `progress` and the status text, so painting does not need to
        // know the direction.
        progress = document->uploadOffset;
        statusText.setText(st::normalFont, formatDownloadText(progress, document->size),
                           _defaultOptions);
    }
}

QString OverviewModelNormalFileNode::localFile(bool check) const {
    return document->already(check);
}

// Saving a copy needs a local file to copy from. Without one the download is started instead, and
// the user picks its place there.
bool OverviewModelNormalFileNode::saveAs() {
    if (document->already(true).isEmpty()) {
        download(true);
    } else {
        DocumentSaveLink::doSave(document, true);
    }
    return true;
}

// Asks the user for a path first; an empty answer starts no download. The result is false on every
// path, so it says nothing about success.
bool OverviewModelNormalFileNode::download(bool withOpen) {
    if (document->status != MediaFileReady) return false;
    const QString path = App::saveFileName(
        lang(lng_save_file), App::documentSaveFilter(document->mime), QStringLiteral("doc"),
        App::documentSaveName(document->name, document->mime), false, QDir());
    if (!path.isEmpty()) {
        // Set before save(), so that the wish to open the file is already on the document when the
        // download ends.
        document->openOnSave = withOpen ? 1 : 0;
        // The first name that is not empty wins: the message of the hovered link, then the context
        // item, then this row's own uid.
        QString item = App::hoveredLinkItem();
        if (item.isEmpty()) item = App::contextItem();
        document->openOnSaveMsgUid = item.isEmpty() ? uid : item;
        document->save(path);
    }
    if (App::MainContentTargets *content = App::mainContentTargets())
        content->documentMarkRead(document);
    return false;
}

// Does nothing without a loader. The row itself is left alone; its `progress` goes back to -1 in
// the update() that finds the loader gone.
bool OverviewModelNormalFileNode::cancelDownload() {
    if (document->loader) document->loader->cancel();
    return false;
}

OverviewModelMediaNode::MenuTexts OverviewModelNormalFileNode::menuTexts() const {
    return {lang(lng_context_forward_file), lang(lng_context_delete_file),
            lang(lng_context_select_file)};
}

// ---- Voice messages

OverviewModelAudioNode::OverviewModelAudioNode(const QString &uid)
    : OverviewModelLocalFileNode(uid) {}

// Returns null when the registry makes no audio record. Unlike a document's row, this one gets no
// status text, since its paint() asks for no status.
OverviewModelNode *OverviewModelAudioNodeFactory::create(int category) {
    const QString id = message->uniqueId();
    AudioData *audio = App::feedAudio(id, message->attachment(), message->security(),
                                      message->timestampUint(), QString());
    if (!audio) return nullptr;
    auto *node = new OverviewModelAudioNode(id);
    node->type = OverviewModelNode::TypeAudio;
    node->audio = audio;
    node->title = lang(lng_in_dlg_audio);
    node->fillFrom(message, category);
    // Has to follow fillFrom(), which puts the attachment's size in the same text. `size` itself
    // keeps the attachment's value.
    node->sizeText.setText(st::normalFont, formatSizeText(qint64(audio->size())), _defaultOptions);
    node->firstText.setText(
        st::normalFont, node->title + QStringLiteral(", ") + formatDurationText(audio->duration),
        _defaultOptions);
    node->icon = Overview::iconByType(1);
    node->ready = !audio->already(false).isEmpty();
    node->progress = -1;
    node->centreIcon();
    return node;
}

void OverviewModelAudioNode::paint(Painter &p, bool separator, bool hovered, bool selected,
                                   bool hideSender) {
    paintLines(p, icon, separator, hovered, selected, hideSender, false);
}

// Follows the same order as the document version, upload, then loader, then rest, but only keeps
// `ready` and `progress` current, which a click and the menu read.
void OverviewModelAudioNode::update() {
    ready = !audio->already(false).isEmpty();
    if (audio->status != MediaFileUploading) {
        if (audio->loader) {
            if (audio->downloadOffset != progress) progress = audio->downloadOffset;
        } else {
            progress = -1;
        }
    } else if (audio->uploadOffset != progress) {
        progress = audio->uploadOffset;
    }
}

QString OverviewModelAudioNode::localFile(bool check) const { return audio->already(check); }

bool OverviewModelAudioNode::saveAs() {
    AudioSaveLink::doSave(audio, true);
    return true;
}

// No path is asked for here. An upload, a running loader or a record without a date stops the
// request, so repeated clicks do not start the clip twice.
bool OverviewModelAudioNode::download(bool withOpen) {
    if (audio->status == MediaFileUploading || audio->loader || !audio->date) return false;
    // The clip goes to a file of its own in the download folder; update() then sees the bytes
    // arrive and the local copy.
    audio->openOnSave = withOpen ? 1 : 0;
    audio->openOnSaveMsgUid = uid;
    audio->save();
    return false;
}

bool OverviewModelAudioNode::cancelDownload() {
    if (audio->loader) audio->loader->cancel();
    return false;
}

OverviewModelMediaNode::MenuTexts OverviewModelAudioNode::menuTexts() const {
    return {lang(lng_context_forward_audio), lang(lng_context_delete_audio),
            lang(lng_context_select_audio)};
}

// ---- Pictures

OverviewModelImageNode::OverviewModelImageNode(const QString &uid) : OverviewModelMediaNode(uid) {}

// The row starts with the type icon and has no `ready` state to set. Only the thumbnail is
// requested here; the full picture is loaded when it is wanted.
OverviewModelNode *OverviewModelImageNodeFactory::create(int category) {
    const QString id = message->uniqueId();
    PhotoData *photo =
        App::feedPhoto(id, message->attachment(), message->security(), message->timestampUint());
    if (!photo) return nullptr;
    if (!photo->thumb->loaded()) photo->thumb->load(false, true);
    auto *node = new OverviewModelImageNode(id);
    node->type = OverviewModelNode::TypeImage;
    node->photo = photo;
    node->fillFrom(message, category);
    node->thumb = photo->thumb;
    node->icon = Overview::iconByType(2);
    node->progress = -1;
    node->centreIcon();
    node->title = lang(lng_in_dlg_photo);
    const Xmpp::Attachment attachment = message->attachment();
    // The dimensions come from the attachment, so they can be shown before any picture data has
    // arrived.
    node->firstText.setText(st::normalFont,
                            node->title + QStringLiteral(", ") +
                                QString::number(attachment.width()) + QStringLiteral(" x ") +
                                QString::number(attachment.height()),
                            _defaultOptions);
    return node;
}

void OverviewModelImageNode::paint(Painter &p, bool separator, bool hovered, bool selected,
                                   bool hideSender) {
    QPixmap picture = icon;
    if (thumb->loaded() && !thumb->isNull()) {
        const int d = Overview::retinaDivisor();
        const QPixmap covered = Overview::coveredThumb(*thumb.get(), icon.size() / d);
        if (!covered.isNull()) picture = covered;
    }
    paintLines(p, picture, separator, hovered, selected, hideSender, false);
}

// The icon is tested as well as the row because it can stick out: an icon 48 high in a row of 40
// gets a top margin of -4.
void OverviewModelImageNode::click(QPoint pos) {
    const int d = Overview::retinaDivisor();
    const QRect onIcon(margins.left(), margins.top(), icon.width() / d, icon.height() / d);
    if (onIcon.contains(pos) || QRect(0, 0, width, height).contains(pos)) openFile();
}

// The viewer needs the history item as well as the photo. Without a stored message or its item
// nothing opens, and the result is still true.
bool OverviewModelImageNode::open() {
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    if (!message) return true;
    HistoryItem *item = App::histItemById(message->with(), uid);
    if (!item) return true;
    if (TWindow *window = App::wnd()) window->showPhoto(photo, item);
    return true;
}

// If the full picture is not there yet, this call only starts loading it and saves nothing; the
// user has to ask again once it has come.
bool OverviewModelImageNode::saveAs() {
    const ImagePtr full = photo->full;
    if (!full->loaded() || full->isNull()) {
        full->load(false, true);
        return true;
    }
    const QString path = App::saveFileName(
        lang(lng_save_photo), QStringLiteral("JPEG Image (*.jpg);;") + cFileFilterAll(),
        QStringLiteral("photo"), QStringLiteral(".jpg"), true, QDir());
    // The format is given outright, so JPEG data is written whatever ending the user typed.
    if (!path.isEmpty()) full->pix().toImage().save(path, "JPG");
    return true;
}

OverviewModelMediaNode::MenuTexts OverviewModelImageNode::menuTexts() const {
    return {lang(lng_context_forward_image), lang(lng_context_delete_image),
            lang(lng_context_select_image)};
}

void OverviewModelImageNode::addFileActions(PopupMenu *menu, const QObject *receiver) {
    // A picture has no local file of its own: it opens in the viewer, and its full image
    // (once loaded) is saved as a copy. No entry that would do nothing is offered.
    addEntry(menu, lng_context_open_file, receiver, SLOT(openContextFile()));
    if (photo->full->loaded() && !photo->full->isNull())
        addEntry(menu, lng_context_save_file, receiver, SLOT(saveContextFile()));
}
