/*
 * The constructor reads the file's name and size once and measures both texts; painting works from
 * these stored values and does not look at the file again. bubbleRect fits the bubble to the
 * texts, and paintEvent places icon, name and size inside it. The path itself is kept for send.
 */
#include "ui/boxes/FileSendPreviewBox.h"

#include "lang/mediatexts.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/mediaservices.h"

#include <QFileInfo>

#include <algorithm>

FileSendPreviewBox::FileSendPreviewBox(const QString &path,
                                       std::function<void(const QString &)> sendAction,
                                       std::function<void()> cancelAction)
    : SendPreviewBox(std::move(cancelAction)), _path(path), _sendAction(std::move(sendAction)) {
    const QFileInfo info(path);
    _sizeText = formatSizeText(info.isFile() ? info.size() : 0);
    _sizew = st::mediaFont->width(_sizeText);
    _name = info.fileName();
    _namew = st::mediaFont->width(_name);
    _filew = std::max(_namew, _sizew);

    // The height does not depend on the name, which is drawn on one line and elided if too long.
    setMaxHeight(st::boxPhotoPadding.top() + st::mediaPadding.top() + st::mediaThumbSize +
                 st::mediaPadding.bottom() + st::boxPhotoPadding.bottom() +
                 st::boxButtonPadding.top() + sendButton()->height() +
                 st::boxButtonPadding.bottom());
    prepare();
}

void FileSendPreviewBox::send() {
    if (_sendAction) _sendAction(_path);
}

// Shrinks the bubble by the room the wider text leaves over. With w = 300, textLeft = 70 and a
// right padding of 10, the text has 220 pixels; if _filew is 120, w becomes 200. A text of 220 or
// more keeps the full 300.
QRect FileSendPreviewBox::bubbleRect() const {
    int w = width() - st::boxPhotoPadding.left() - st::boxPhotoPadding.right();
    const int h = st::mediaPadding.top() + st::mediaThumbSize + st::mediaPadding.bottom();
    const int textLeft = st::mediaPadding.left() + st::mediaThumbSize + st::mediaPadding.right();
    const int textWidth = w - textLeft - st::mediaPadding.right();
    if (_filew < textWidth) w -= textWidth - _filew;
    return QRect((width() - w) / 2, st::boxPhotoPadding.top(), w, h);
}

void FileSendPreviewBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    const QRect bubble = bubbleRect();
    if (const Ui::MediaServices *media = Ui::mediaServices()) {
        media->outBubble(p, bubble, st::msgOutBg, st::msgOutShadow);
    }
    const int top = bubble.top() + st::mediaPadding.top();
    p.drawSpriteLeft(bubble.left() + st::mediaPadding.left(), top, width(), st::mediaDocOutImg);

    const int textLeft = st::mediaPadding.left() + st::mediaThumbSize + st::mediaPadding.right();
    // In a shrunk bubble this equals _filew, so the name is elided only at full width.
    const int textWidth = bubble.width() - textLeft - st::mediaPadding.right();
    const int x = bubble.left() + textLeft;
    p.setFont(st::mediaFont);
    p.setPen(st::black);
    const QString name = (_namew > textWidth) ? st::mediaFont->elided(_name, textWidth) : _name;
    // drawText takes the baseline, hence the ascent here and the descent for the size below, which
    // is measured up from the icon's bottom.
    p.drawText(x, top + st::mediaNameTop + st::mediaFont->ascent, name);
    p.setPen(st::mediaOutColor);
    p.drawText(x, top + st::mediaThumbSize - st::mediaDetailsShift - st::mediaFont->descent,
               _sizeText);
}
