#include "chat/MessageField.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/MessageFieldDelegate.h"
#include "core/textchars.h"
#include "ui/style/style_auto.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

MessageField::MessageField(QWidget *parent, MessageFieldDelegate *delegate,
                           const style::flatTextarea &st, const QString &placeholder,
                           const QString &text)
    : FlatTextarea(parent, st, placeholder, text), _delegate(delegate) {
    setMinHeight(int(3 * (st::btnSend.height - 2 * st::sendPadding)));
    setMaxHeight(int(st::maxFieldHeight));
}

bool MessageField::hasSendText() const {
    for (const QChar ch : getLastText()) {
        const ushort code = ch.unicode();
        if (code != ' ' && code != '\n' && code != '\r' && !chReplacedBySpace(ch)) return true;
    }
    return false;
}

void MessageField::onEmojiInsert(EmojiPtr emoji) {
    if (isHidden()) return;
    insertEmoji(emoji, textCursor());
}

void MessageField::focusInEvent(QFocusEvent *e) {
    FlatTextarea::focusInEvent(e);
    emit focused();
}

void MessageField::dropEvent(QDropEvent *e) {
    FlatTextarea::dropEvent(e);
    if (e->isAccepted() && App::wnd()) App::wnd()->activateWindow();
}

namespace {

// The local files among the data's URLs, and the last of them.
int countLocalFiles(const QMimeData *source, QString *last = nullptr) {
    int count = 0;
    if (!source->hasUrls()) return 0;
    for (const QUrl &url : source->urls()) {
        if (!url.isLocalFile()) continue;
        ++count;
        if (last) *last = url.toLocalFile();
    }
    return count;
}

} // namespace

bool MessageField::canInsertFromMimeData(const QMimeData *source) const {
    if (countLocalFiles(source) > 1) return false;
    if (source->hasImage()) return true;
    return FlatTextarea::canInsertFromMimeData(source);
}

void MessageField::insertFromMimeData(const QMimeData *source) {
    if (source->hasUrls()) {
        QString path;
        const int files = countLocalFiles(source, &path);
        if (files == 1) {
            _delegate->onFieldUploadFile(path, PrepareMediaDocument, false);
            return;
        }
        if (files > 1) return;
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            _delegate->onFieldUploadImage(image, PrepareMediaPhoto, source->text(), false);
            return;
        }
    }
    FlatTextarea::insertFromMimeData(source);
}
