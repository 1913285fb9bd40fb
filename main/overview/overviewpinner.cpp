/*
 * Shows a one-line tip that follows a single message and, as its file uploads, the progress.
 * Setting the message looks it up in the registry, stores its uid and category, and turns its type
 * into a short text that setTips spreads over the labels. Progress signals from the main screen
 * arrive for any message, so the document and audio slots compare the uid with the stored one
 * before they touch the progress label. Every change of text or size ends in layout(), which
 * measures the labels again and centres them as one row.
 */
#include "main/overview/overviewpinner.h"

#include "app/ItemRegistry.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryItem.h"
#include "history/HistoryVoiceMedia.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "ui/style/style_auto.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace {

constexpr int kPinnerContentChars = 50;
constexpr int kPinnerCategoryChars = 10;

// The colour goes into the label's own palette, so it is read from the style once, when the label
// is made. The parent owns the label and deletes it.
QLabel *pinnerLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, st::contactsStatusFg->color);
    label->setPalette(palette);
    return label;
}

// An empty text also hides the label. The size is adjusted even then, because layout() adds up the
// widths of hidden labels too.
void showText(QLabel *label, const QString &text) {
    label->setText(text);
    label->adjustSize();
    label->setVisible(!text.isEmpty());
}

// The item of a followed message, when the registry holds both.
HistoryItem *followedItem(const QString &uid) {
    // The registry is needed first because the history lookup takes the conversation as well as
    // the uid, and message->with() supplies it. Null comes back when the registry, the message or
    // the history item is missing, so callers must check.
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    return message ? App::histItemById(message->with(), uid) : nullptr;
}

} // namespace

OverViewPinner::OverViewPinner(QWidget *parent)
    : TWidget(parent),
      _store(pinnerLabel(this)),
      _content(pinnerLabel(this)),
      _to(pinnerLabel(this)),
      _categoryLabel(pinnerLabel(this)),
      _progress(pinnerLabel(this)) {
    // Hidden explicitly, since Qt shows child widgets together with their parent unless they were
    // hidden by a call. showText and setUploadProcess bring them back once they have something to
    // say.
    for (QLabel *label : {_store, _content, _to, _categoryLabel, _progress}) label->hide();
    // Without a main screen the tip still shows its text, but no progress signals reach it. The
    // ready signals are connected next to the progress ones so that the finished state is drawn
    // too.
    if (MainScreen *content = App::main()) {
        connect(content, &MainScreen::photoProgress, this, &OverViewPinner::onPhotoProgress,
                Qt::UniqueConnection);
        connect(content, &MainScreen::documentProgress, this, &OverViewPinner::onDocumentProgress,
                Qt::UniqueConnection);
        connect(content, &MainScreen::audioProgress, this, &OverViewPinner::onAudioProgress,
                Qt::UniqueConnection);
        connect(content, &MainScreen::photoReady, this, &OverViewPinner::onPhotoUploaded,
                Qt::UniqueConnection);
        connect(content, &MainScreen::documentReady, this, &OverViewPinner::onDocumentUploaded,
                Qt::UniqueConnection);
        connect(content, &MainScreen::audioReady, this, &OverViewPinner::onAudioUploaded,
                Qt::UniqueConnection);
    }
}

void OverViewPinner::setMsgUidAndCategory(const QString &uid, const QString &category) {
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    // An unknown uid returns before anything is stored, so the tip goes on following the previous
    // message and shows its old text.
    if (!message) return;
    _msgUid = uid;
    // The category has to be stored before updateContent runs, because setTips reads _category to
    // decide whether the " to " part appears.
    _category = category;
    updateContent(message);
}

void OverViewPinner::updateContent(Xmpp::Message *message) {
    if (!message) return;
    QString content;
    switch (message->type()) {
    // A text message of 80 characters is cut to its first 50. An empty one gives an empty content,
    // and setTips then hides the whole sentence.
    case Xmpp::Message::Text: content = message->content().left(kPinnerContentChars); break;
    case Xmpp::Message::Audio: content = lang(lng_in_dlg_audio); break;
    case Xmpp::Message::Image: content = lang(lng_in_dlg_photo); break;
    case Xmpp::Message::Video: content = lang(lng_in_dlg_video); break;
    case Xmpp::Message::File: {
        content = lang(lng_in_dlg_file);
        HistoryItem *item = App::histItemById(message->with(), message->uniqueId());
        // The generic file text set above stays when the history item is missing, its media is
        // another kind or it has no document. The cast accepts a null media and gives null.
        const auto *file = item ? dynamic_cast<HistoryDocument *>(item->getMedia()) : nullptr;
        if (file && file->document()) content = file->document()->name;
        break;
    }
    case Xmpp::Message::Card: content = lang(lng_in_dlg_contact); break;
    default: content = QStringLiteral("..."); break;
    }
    setTips(content);
}

void OverViewPinner::setTips(const QString &content) {
    if (content.isEmpty()) {
        // _progress is left out on purpose of this loop: its text belongs to setUploadProcess and
        // does not depend on the content.
        for (QLabel *label : {_store, _content, _to, _categoryLabel}) showText(label, QString());
    } else {
        showText(_store, lang(lng_orvo_cloud_store_content_tips));
        showText(_content, content);
        // Without a category both the joining word and the category label are emptied, so the
        // sentence does not end in a dangling " to ".
        if (_category.isEmpty()) {
            showText(_to, QString());
            showText(_categoryLabel, QString());
        } else {
            showText(_to, lang(lng_orvo_cloud_store_category_tips));
            showText(_categoryLabel, _category.left(kPinnerCategoryChars));
        }
    }
    layout();
}

// Shows the label whatever the text is, unlike showText. The new width shifts the whole centred
// row, hence the layout() at the end.
void OverViewPinner::setUploadProcess(const QString &text) {
    _progress->setText(text);
    _progress->adjustSize();
    _progress->show();
    layout();
}

void OverViewPinner::onPhotoProgress(const QString &uid) {
    Q_UNUSED(uid); // a picture's progress is not shown
}

void OverViewPinner::onDocumentProgress(const QString &uid) {
    // The signals are not filtered by message, so uploads other than the followed one are dropped
    // here.
    if (uid != _msgUid) return;
    HistoryItem *item = followedItem(uid);
    const auto *file = item ? dynamic_cast<HistoryDocument *>(item->getMedia()) : nullptr;
    const DocumentData *document = file ? file->document() : nullptr;
    if (!document) return;
    // A ready document counts as complete whatever its upload offset says. With a size of 1000 and
    // an offset of 400 the text is made from 400 of 1000, and from 1000 of 1000 once the status is
    // MediaFileReady.
    const qint64 ready =
        document->status == MediaFileReady ? document->size : document->uploadOffset;
    setUploadProcess(formatDownloadText(ready, document->size));
}

// Works as onDocumentProgress does, but takes size and offset from the voice media; a followed
// message with other media leaves the progress as it was.
void OverViewPinner::onAudioProgress(const QString &uid) {
    if (uid != _msgUid) return;
    HistoryItem *item = followedItem(uid);
    const auto *voice = item ? dynamic_cast<HistoryAudio *>(item->getMedia()) : nullptr;
    const AudioData *audio = voice ? voice->audio() : nullptr;
    if (!audio) return;
    const qint64 size = qint64(audio->size());
    const qint64 ready = audio->status == MediaFileReady ? size : audio->uploadOffset;
    setUploadProcess(formatDownloadText(ready, size));
}

void OverViewPinner::onPhotoUploaded(const QString &uid, const QString &, const QString &,
                                     quint64) {
    onPhotoProgress(uid);
}

// The finished upload is drawn by the progress slot, which reads the status again; the other
// arguments of the signal are not needed. The audio slot below does the same.
void OverViewPinner::onDocumentUploaded(const QString &uid, const QString &, const QString &,
                                        quint64) {
    onDocumentProgress(uid);
}

void OverViewPinner::onAudioUploaded(const QString &uid, const QString &, quint64) {
    onAudioProgress(uid);
}

void OverViewPinner::resizeEvent(QResizeEvent *) { layout(); }

void OverViewPinner::layout() {
    const int skip = st::overviewPinnerSkip;
    for (QLabel *label : {_store, _content, _to, _categoryLabel, _progress}) label->adjustSize();
    const int w1 = _store->width(), w3 = _to->width(), w4 = _categoryLabel->width(),
              w5 = _progress->width();
    // Only the content gives way when space is short. The row has 5 skips inside it and the limit
    // reserves 7, which leaves one at each edge: with a width of 600, a skip of 10 and 200 for the
    // other labels, the content may take 330, the total is 580 and the row starts at x = 10.
    _content->setMaximumWidth(qMax(0, width() - (w1 + w3 + w4 + w5 + 7 * skip)));
    // Raising the maximum does not widen a label by itself, so the content is measured again under
    // the new limit before its width is used.
    _content->adjustSize();
    const int total = w1 + _content->width() + w3 + w4 + w5 + 5 * skip;
    const int y = (height() - _store->height()) / 2;
    _store->move((width() - total) / 2, y);
    _content->move(_store->x() + _store->width() + skip, y);
    _to->move(_content->x() + _content->width() + skip, y);
    _categoryLabel->move(_to->x() + _to->width() + skip, y);
    // The double skip sets the progress apart from the sentence; it is the fifth skip counted in
    // total.
    _progress->move(_categoryLabel->x() + _categoryLabel->width() + 2 * skip, y);
}

void OverViewPinner::paintEvent(QPaintEvent *e) {
    // Fills just the exposed part of the background. The labels are child widgets and paint
    // themselves over it.
    QPainter p(this);
    p.fillRect(e->rect(), st::shadowColor->brush);
}
