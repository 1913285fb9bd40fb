/*
 * Implements a multi-line plain-text edit that grows with its text, and a wrapper that offers it
 * through the multi-line area interface. Each edit of the document passes through two handlers in
 * turn: the first corrects the changed range and moves the stored links, the second reads the text
 * back, lets a subclass rewrite it, and then updates the stored text, the signals, the height and
 * the placeholder. Since these corrections edit the document too, one flag keeps them from
 * starting the second handler again. The height is fitted once both bounds are set, and a second
 * flag stops the resize from asking for another fit. Link positions count document positions, in
 * which an image is one, while the text given to callers spells images out.
 */
#include "ui/inputs/flattextarea.h"

#include "core/settings.h"
#include "ui/inputs/globalmenu.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputtouch.h"
#include "ui/text/linksets.h"
#include "ui/text/text.h"
#include "ui/text/textarealayout.h"
#include "ui/text/textentities.h"
#include "ui/widgets/twidget.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The margin the area keeps around its document at the interface scales above 100 %.
int fakeMarginForScale(DBIScale scale) {
    switch (int(scale)) {
    case 2: return 1; // 125 %
    case 3: return 2; // 150 %
    case 4: return 4; // 200 %
    default: return 0;
    }
}

bool isWordChar(QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); }

// The fragment of the block that holds the character just before position: its start lies
// before position and its end at or after it. Invalid when there is none (position at the
// block's start).
QTextFragment fragmentBefore(const QTextBlock &block, int position) {
    // A position on the border of two fragments belongs to the left one: with fragments at 0 to 5
    // and 5 to 9, position 5 gives the first, since 0 < 5 and 5 <= 5 hold there.
    for (QTextBlock::iterator i = block.begin(); !i.atEnd(); ++i) {
        const QTextFragment fragment = i.fragment();
        if (!fragment.isValid()) continue;
        const int p = fragment.position(), e = p + fragment.length();
        if (p < position && position <= e) return fragment;
    }
    return QTextFragment();
}

// The index in text of the prefix character ("@", "#" or "/") of the start typed before
// offset, -1 when there is none. accept decides a prefix found at index i with k word
// characters between it and offset; the walk passes at most maxWord word characters.
template <typename Accept>
int findPrefix(const QString &text, int offset, int maxWord, Accept accept) {
    // For "hi @bo" with offset 6 the walk passes "o" (k = 0) and "b" (k = 1) and meets "@" with k
    // = 2, so accept is asked about index 3. The prefix test comes before the length test, so a
    // word of exactly maxWord characters is still found.
    for (int i = offset; i > 0; --i) {
        const int k = offset - i;
        const QChar ch = text.at(i - 1);
        if (ch == QLatin1Char('@') || ch == QLatin1Char('#') || ch == QLatin1Char('/')) {
            return accept(i - 1, k) ? (i - 1) : -1;
        }
        if (k >= maxWord || !isWordChar(ch)) return -1;
    }
    return -1;
}

// Whether the prefix at index i may begin a start: a mention needs nothing typed yet or a
// letter right after the "@"; a hashtag stands at the fragment's start or after a character
// that is no word character; a bot command only at the fragment's start.
bool atAccepted(const QString &text, int i, int k) { return k == 0 || text.at(i + 1).isLetter(); }
// The test for index 0 must come first, as there is no character before it to read. In "a#b" the
// "#" is refused, in "a #b" it is accepted.
bool hashAccepted(const QString &text, int i) { return i == 0 || !isWordChar(text.at(i - 1)); }

} // namespace

// The initialisers read the parameter st, not _st, because _st is declared after the placeholder
// values and is not constructed yet when they are. _lastText holds the text before the document
// does, so when the document reads back the same text, filling it at the end emits no changed()
// and starts no placeholder animation.
FlatTextarea::FlatTextarea(QWidget *parent, const style::flatTextarea &st,
                           const QString &placeholder, const QString &text)
    : QTextEdit(parent),
      _lastText(text),
      _placeholderVisible(text.isEmpty()),
      _placeholderShift(_placeholderVisible ? 0 : int(st.placeholderShift)),
      _placeholderOpacity(_placeholderVisible ? 1. : 0.),
      _placeholderColor(st.placeholderColor->color),
      _st(st) {
    // Before anything lays the document out: lines end between words as in the bubbles.
    TextAreaLayout::install(document());
    setAcceptRichText(false);
    resize(int(_st.width), _st.font->height);
    setFont(_st.font->qfont);
    setAlignment(_st.align);
    setPlaceholder(placeholder);

    QPalette p(palette());
    p.setColor(QPalette::Text, _st.textColor->color);
    setPalette(p);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    viewport()->setAutoFillBackground(false);
    setContentsMargins(0, 0, 0, 0);
    viewport()->setCursor(_st.cursor);

    // Has to be known before applyTextMargins() runs, which takes it off each text margin.
    _fakeMargin = fakeMarginForScale(cScale());
    setStyleSheet(QStringLiteral("QTextEdit { margin: %1px; }").arg(_fakeMargin));

    QTextDocument *doc = document();
    // Setting the document margin writes it to all four sides of the root frame, so it must come
    // before applyTextMargins(), whose margins it would otherwise wipe out.
    doc->setDocumentMargin(0);
    applyTextMargins();
    doc->clearUndoRedoStacks();

    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    _touch = new Ui::InputTouch(viewport(), [this](QContextMenuEvent *e) { contextMenuEvent(e); });

    // Connected after the margins are set, so that this setup does not reach the handlers, and
    // before the text is put in, so that the initial text is corrected like any later edit.
    connect(doc, &QTextDocument::contentsChange, this, &FlatTextarea::onDocumentContentsChange);
    connect(doc, &QTextDocument::contentsChanged, this, &FlatTextarea::onDocumentContentsChanged);
    connect(this, &QTextEdit::undoAvailable, this, &FlatTextarea::onUndoAvailable);
    connect(this, &QTextEdit::redoAvailable, this, &FlatTextarea::onRedoAvailable);
    // Asked of whatever menu is registered at the time.
    connect(this, &QTextEdit::selectionChanged, this, [] { Ui::updateGlobalMenu(); });

    if (!text.isEmpty()) setTextFast(text);
}

FlatTextarea::~FlatTextarea() = default;

void FlatTextarea::setPlaceholder(const QString &placeholder) {
    _placeholder = placeholder;
    if (_placeholderVisible) update();
}

void FlatTextarea::applyTextMargins() {
    // The text starts where the placeholder does: at the text margins of the area, the fake
    // margin being part of them.
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat frame = root->frameFormat();
    const QMargins &m = _st.textMargins;
    // A text margin of 10 with a fake margin of 2 leaves 8 for the frame; a text margin of 1
    // leaves 0, not -1.
    frame.setLeftMargin(qMax(0, m.left() - _fakeMargin));
    frame.setTopMargin(qMax(0, m.top() - _fakeMargin));
    frame.setRightMargin(qMax(0, m.right() - _fakeMargin));
    frame.setBottomMargin(qMax(0, m.bottom() - _fakeMargin));
    root->setFrameFormat(frame);
}

void FlatTextarea::setTextFast(const QString &text) {
    setPlainText(text);
    // A new text starts the document's root frame afresh (and the undo history, which the
    // margins are no step of).
    applyTextMargins();
    document()->clearUndoRedoStacks();
    // setPlainText() has already run the change handlers, which may have just started the
    // placeholder's animation. That is why it is ended here, after the text went in, and not
    // before.
    if (animating()) {
        _placeholderShift.finish();
        _placeholderOpacity.finish();
        _placeholderColor.finish();
        anim::stop(this);
    }
    update();
}

void FlatTextarea::setMaxLength(int maxLength) { _maxLength = maxLength; }

void FlatTextarea::setMinHeight(int minHeight) {
    // The fit made here changes the height without emitting resized(); an owner that follows the
    // height has to look at it after the call. The same goes for setMaxHeight().
    _minHeight = minHeight;
    heightAutoupdated();
}

void FlatTextarea::setMaxHeight(int maxHeight) {
    _maxHeight = maxHeight;
    heightAutoupdated();
}

bool FlatTextarea::heightAutoupdated() {
    if (_minHeight < 0 || _maxHeight < 0 || _inHeightCheck) return false;
    // resize() below can deliver a resize event at once, and resizeEvent() asks for a fit again.
    // With the flag set that inner call returns false, so it neither recurses nor emits resized().
    _inHeightCheck = true;
    myEnsureResized(this);

    // The height is rounded up so that the last line is not cut. A document 41.3 high with a fake
    // margin of 2 wants 42 + 4 = 46; a maximum of 40 makes it 40, and a minimum of 50 then makes
    // it 50.
    int wanted = int(std::ceil(document()->size().height())) + 2 * _fakeMargin;
    if (wanted > _maxHeight) wanted = _maxHeight;
    if (wanted < _minHeight) wanted = _minHeight; // the minimum wins when the bounds cross
    const bool result = (wanted != height());
    if (result) resize(width(), wanted);
    _inHeightCheck = false;
    return result;
}

void FlatTextarea::checkContentHeight() {
    if (heightAutoupdated()) emit resized();
}

QString FlatTextarea::getText(int start, int end) const {
    return Ui::documentText(document(), start, end, true);
}

void FlatTextarea::insertEmoji(const EmojiData *emoji, QTextCursor c) {
    Ui::insertEmojiImage(c, emoji, _st.font->height);
}

void FlatTextarea::moveToLeft(int x, int y, int outerw) { moveWidgetToLeft(this, x, y, outerw); }

void FlatTextarea::getMentionHashtagBotCommandStart(QString &start) const {
    const QTextCursor c = textCursor();
    if (c.hasSelection()) return;
    const int position = c.position();
    const QTextFragment fragment = fragmentBefore(c.block(), position);
    // An image is a fragment of its own, holding no typed text. Text after an image starts a new
    // fragment, so the walk for a prefix does not cross the image.
    if (!fragment.isValid() || fragment.charFormat().isImageFormat()) return;

    const QString t = fragment.text();
    const int offset = position - fragment.position();
    // The default case is "/", the one character left that findPrefix() asks about. It counts at
    // the fragment's start only, so "/st" is a command start and "hi /st" is not.
    const int i = findPrefix(t, offset, 64, [&t](int at, int k) {
        switch (t.at(at).unicode()) {
        case '@': return atAccepted(t, at, k);
        case '#': return hashAccepted(t, at);
        default: return at == 0; // "/"
        }
    });
    // The prefix is part of the result: "hi @bo" with the cursor at its end has i = 3 and offset =
    // 6, which gives "@bo".
    if (i >= 0) start = t.mid(i, offset - i);
}

void FlatTextarea::onMentionHashtagOrBotCommandInsert(QString str, QString jid) {
    // One undo step for all of it.
    QTextCursor c(textCursor());
    // Until the block ends the document holds back its change signals, so no correction runs in
    // between and the positions worked out below stay valid. Both ways out of the method must
    // therefore end the block.
    c.beginEditBlock();
    int position = c.position();
    QTextBlock block = c.block();
    if (str.startsWith(QLatin1Char('@')) && !block.text().contains(QLatin1Char('@'))) {
        // A mention list opened without "@" typed.
        c.insertText(QStringLiteral("@"));
        // The insertion moved the cursor past the new "@", so position and block are read again
        // before the fragment is looked up.
        position = c.position();
        block = c.block();
    }

    const QTextFragment fragment = fragmentBefore(block, position);
    int prefix = -1;
    QString t;
    if (fragment.isValid() && !fragment.charFormat().isImageFormat()) {
        t = fragment.text();
        // For "@" this is the same test as in getMentionHashtagBotCommandStart(), but "/" is taken
        // more widely: it may also follow a character that is no word character, as in "hi /st",
        // if nothing or a letter comes after it. The k == 0 test comes first because the text may
        // end right after the prefix.
        prefix = findPrefix(t, position - fragment.position(), 64, [&t](int at, int k) {
            if (t.at(at) == QLatin1Char('@')) return atAccepted(t, at, k);
            const bool after = (k == 0) || t.at(at + 1).isLetter() || t.at(at) == QLatin1Char('#');
            return after && hashAccepted(t, at);
        });
    }
    if (prefix < 0) {
        // The start is no longer before the cursor: the choice goes in as text.
        c.insertText(str + QLatin1Char(' '));
        c.endEditBlock();
        setTextCursor(c);
        return;
    }

    // How much of what follows the prefix is the choice already, compared without regard to
    // case: a name written out in full is replaced, not doubled, with the space after it.
    int till = prefix + 1;
    int matched = 1;
    // matched starts at 1 because str carries its own prefix character, which is not compared.
    // With "@Bob rest", the cursor after "@B" and the choice "@bob", till runs from 1 to 4 and
    // matched reaches 4, the size of the choice. The space at 4 then moves till to 5, so "@Bob "
    // is replaced as a whole and a single space remains.
    while (matched < str.size() && till < t.size() &&
           t.at(till).toLower() == str.at(matched).toLower()) {
        ++till;
        ++matched;
    }
    if (matched == str.size() && till < t.size() && t.at(till) == QLatin1Char(' ')) ++till;
    // Never less than what was typed: a choice found by another key than its letters (a
    // pinyin key of a Chinese name) takes the typed word away too.
    const int end = qMax(fragment.position() + till, position);

    c.setPosition(fragment.position() + prefix);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // The prefix in the text decides: a member for "@", plain text for "#" and "/".
    const QImage image = (t.at(prefix) == QLatin1Char('@')) ? changeText2Image(str) : QImage();
    if (!image.isNull()) {
        // The member is listed only when the image goes in. The list is appended to without a
        // check for duplicates, so a member mentioned twice is in it twice.
        addAT(jid);
        const QString name = Ui::mentionImageName(str);
        // Registered under the name the format will carry, before the image is inserted, so that
        // the document finds the picture when it lays the line out.
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        // The format wants logical sizes: an image 120 pixels wide with a pixel ratio of 2 takes
        // 60 in the line.
        format.setWidth(image.width() / image.devicePixelRatio());
        format.setHeight(image.height() / image.devicePixelRatio());
        // The picture is a line of text in the area's font: its bottom on the line's bottom
        // puts its text on the line's baseline.
        format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        c.insertText(QString(QChar::ObjectReplacementCharacter), format);
        // The empty format ends the image's format, so that what is typed after the mention is
        // ordinary text.
        c.insertText(QStringLiteral(" "), QTextCharFormat());
    } else {
        c.insertText(str + QLatin1Char(' '), QTextCharFormat());
    }
    c.endEditBlock();
    setTextCursor(c);
}

QImage FlatTextarea::changeText2Image(const QString &text) const {
    // The size of the text is a divisor below, so an empty text must leave here.
    if (text.isEmpty()) return QImage();
    Text layout(0x7FFFFF);
    layout.setText(_st.font, text, _defaultOptions);
    const int w = layout.maxWidth();
    // The text is laid out once to measure it and again at the final width. Five characters that
    // measure 60 give 60 + 60 / 5 = 72.
    const int width = w + w / text.size(); // a gap of about one average character after it
    const int height = _st.font->height;
    const double ratio = cRetina() ? cRetinaFactor() : 1.;
    QImage result(int(width * ratio), int(height * ratio), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (cRetina()) result.setDevicePixelRatio(ratio);
    {
        // The scope ends the painter before the image is returned. The pixel ratio is set on the
        // image beforehand, so the drawing uses logical coordinates whatever the ratio is.
        Painter p(&result);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.setPen(Qt::black);
        p.setFont(_st.font);
        Text drawn(width);
        drawn.setText(_st.font, text, _defaultOptions);
        drawn.drawLeft(p, 0, 0, width, width, style::al_left, 0, -1, 0, 0);
    }
    return result;
}

void FlatTextarea::removeAT(int index) {
    if (index >= 0 && index < _atList.size()) _atList.removeAt(index);
}

void FlatTextarea::parseLinks() {
    // toPlainText() gives one character for each document position, an image included, so indices
    // in it can be kept as positions. getText() spells images out and would shift every link after
    // one.
    const QString t = document()->toPlainText();
    if (t.isEmpty()) {
        if (!_links.isEmpty()) {
            _links.clear();
            emit linksChanged();
        }
        return;
    }
    initLinkSets();

    QList<QPair<int, int>> found;
    const int length = t.size();
    // matchOffset is where the next search begins, offset the start of the text not yet used up by
    // a result. They part only when a host is glued to something else: the search goes on after
    // it, while the characters before it can still be the name of a mail address.
    int offset = 0, matchOffset = 0;
    while (offset < length) {
        const QRegularExpressionMatch m = reDomain().match(t, matchOffset);
        if (!m.hasMatch()) break;
        const int domainStart = m.capturedStart(), domainEnd = m.capturedEnd();
        const QString protocol = m.captured(1).toLower();
        const QString topDomain = m.captured(3).toLower();
        // One of the two tests decides: with a protocol written out the protocol must be a known
        // one and the top domain is not looked at, without one the top domain must be known.
        const bool protocolValid =
            protocol.isEmpty() || validProtocols().contains(linkSetKey(protocol));
        const bool topDomainValid =
            !protocol.isEmpty() || validTopDomains().contains(linkSetKey(topDomain));
        if (protocol.isEmpty() && domainStart > offset + 1 &&
            t.at(domainStart - 1) == QLatin1Char('@')) {
            const QString name = t.mid(offset, domainStart - 1 - offset);
            if (reMailName().match(name).hasMatch()) {
                offset = matchOffset = domainEnd; // a mail address
                continue;
            }
        }
        if (!protocolValid || !topDomainValid) {
            offset = matchOffset = domainEnd;
            continue;
        }
        const int linkEnd = textLinkEnd(t, domainEnd);
        if (linkEnd > domainEnd && t.at(domainEnd) != QLatin1Char('/') &&
            t.at(domainEnd) != QLatin1Char('?')) {
            matchOffset = domainEnd; // a host glued to something else
            continue;
        }
        // Stored one position wider on both sides: a link from 5 to 13 becomes (4, 10).
        // updateLinks() thereby treats an edit right at either edge as touching the link;
        // linksList() takes the extra positions off again.
        found.append(qMakePair(domainStart - 1, linkEnd - domainStart + 2));
        offset = matchOffset = linkEnd;
    }
    if (found != _links) {
        _links = found;
        emit linksChanged();
    }
}

QStringList FlatTextarea::linksList() const {
    QStringList result;
    if (_links.isEmpty()) return result;
    // Must be the same reading of the document as in parseLinks(), since the stored pairs are
    // indices into it.
    const QString t = document()->toPlainText();
    for (const QPair<int, int> &link : _links)
        result.append(t.mid(link.first + 1, link.second - 2));
    return result;
}

void FlatTextarea::updateLinks(int position, int charsRemoved, int charsAdded) {
    // Take a link from 5 to 13, stored as (4, 10). An edit at 14 or later leaves it alone, as 4 +
    // 10 <= 14. Typing at 5 or at 13 drops it, because the new character could belong to the link.
    // Inserting three characters at 4 moves it to (7, 10). A dropped link returns only with the
    // next parseLinks(), which nothing in this class calls.
    bool removed = false;
    for (auto i = _links.begin(); i != _links.end();) {
        if (i->first + i->second <= position) {
            ++i;
        } else if (i->first < position + charsRemoved) {
            i = _links.erase(i);
            removed = true;
        } else {
            i->first += charsAdded - charsRemoved;
            ++i;
        }
    }
    // Links that only moved are not reported, as their texts are the same.
    if (removed) emit linksChanged();
}

Ui::DocumentPass FlatTextarea::documentPass() const {
    Ui::DocumentPass pass;
    pass.emojiHeight = _st.font->height;
    pass.font = font();
    return pass;
}

void FlatTextarea::onDocumentContentsChange(int position, int charsRemoved, int charsAdded) {
    // The document sends this signal before contentsChanged for the same edit, so
    // onDocumentContentsChanged() reads the text after this pass. The links are moved through the
    // callback, with the position and counts that the pass hands to it.
    Ui::correctDocumentChange(
        document(), documentPass(), _maxLength, position, charsRemoved, charsAdded, _correcting,
        [this](int p, int removed, int added) { updateLinks(p, removed, added); });
}

void FlatTextarea::onDocumentContentsChanged() {
    // Edits made by a correction end here; the call that started the correction goes on to store
    // the result and emit the signals.
    if (_correcting) return;

    const QString text = getText();
    QString now = text;
    // Set around the call as well, so that an override that touches the document itself does not
    // enter this handler again.
    _correcting = true;
    correctValue(_lastText, now);
    _correcting = false;
    if (now != text) applyCorrection(text, now);
    if (now != _lastText) {
        // Stored before the signal, so that a slot of changed() already gets the new text from
        // getLastText(). A change of formats alone leaves the text equal and emits nothing.
        _lastText = now;
        emit changed();
        checkContentHeight();
    }
    updatePlaceholder();
    Ui::updateGlobalMenu();
}

void FlatTextarea::applyCorrection(const QString &was, const QString &now) {
    // Where the reading of each document position begins in the text: an image reads as
    // several characters and is one position.
    QTextDocument *doc = document();
    const int length = Ui::documentLength(doc);
    QVector<int> starts;
    starts.reserve(length + 1);
    int offset = 0;
    for (int position = 0; position < length; ++position) {
        starts.append(offset);
        offset += Ui::documentText(doc, position, position + 1, true).size();
    }
    // One entry more than there are positions: the end of the text. It lets the searches below
    // return the document's end as a valid index.
    starts.append(offset);
    if (offset != was.size()) return; // not the text just read

    int prefix = 0;
    // Only the part between the common start and the common end is replaced. From "abXcd" to
    // "abYYcd" both prefix and suffix are 2, so from = 2, till = 3 and keptTail = 2, and "YY"
    // replaces position 2.
    const int common = qMin(was.size(), now.size());
    while (prefix < common && was.at(prefix) == now.at(prefix)) ++prefix;
    int suffix = 0;
    // The bound keeps the common end from overlapping the common start. From "aa" to "aaa" the
    // prefix is 2 and nothing is left for the suffix, so one "a" is inserted at 2; without the
    // bound the range would end before it begins.
    while (suffix < common - prefix &&
           was.at(was.size() - 1 - suffix) == now.at(now.size() - 1 - suffix)) {
        ++suffix;
    }
    // The whole positions around the changed text: a change inside an image's reading
    // replaces the image.
    const int from =
        int(std::upper_bound(starts.begin(), starts.end(), prefix) - starts.begin()) - 1;
    const int till =
        int(std::lower_bound(starts.begin(), starts.end(), was.size() - suffix) - starts.begin());
    const int keptTail = was.size() - starts.at(till);
    const QString inserted = now.mid(starts.at(from), now.size() - keptTail - starts.at(from));

    _correcting = true;
    QTextCursor c(doc);
    // Joins the edit the user just made, so that a single undo takes back both the typing and its
    // correction.
    c.joinPreviousEditBlock();
    c.setPosition(from);
    c.setPosition(till, QTextCursor::KeepAnchor);
    c.insertText(inserted, QTextCharFormat());
    Ui::replaceInDocument(doc, documentPass(), from, inserted.size());
    c.endEditBlock();
    // Cleared only after endEditBlock(), because the document sends its change signals there.
    _correcting = false;
}

void FlatTextarea::correctValue(const QString &, QString &) {}

void FlatTextarea::onUndoAvailable(bool avail) {
    _undoAvailable = avail;
    Ui::updateGlobalMenu();
}

void FlatTextarea::onRedoAvailable(bool avail) {
    _redoAvailable = avail;
    Ui::updateGlobalMenu();
}

void FlatTextarea::onTouchTimer() { _touch->onTouchTimer(); }

void FlatTextarea::updatePlaceholder() {
    const bool visible = _lastText.isEmpty();
    if (visible == _placeholderVisible) return;
    // The three values run on one animation clock. Starting it anew for shift and opacity means
    // restarting the colour too, though it gets no new target here; startPlaceholderColor() does
    // the same the other way round.
    _placeholderShift.restart();
    _placeholderOpacity.restart();
    _placeholderColor.restart();
    _placeholderShift.start(visible ? 0 : int(_st.placeholderShift));
    _placeholderOpacity.start(visible ? 1. : 0.);
    anim::start(this);
    _placeholderVisible = visible;
}

void FlatTextarea::startPlaceholderColor(bool focused) {
    _placeholderShift.restart();
    _placeholderOpacity.restart();
    _placeholderColor.restart();
    _placeholderColor.start(focused ? _st.placeholderActiveColor->color
                                    : _st.placeholderColor->color);
    anim::start(this);
}

bool FlatTextarea::animStep(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    if (dt >= 1.) {
        _placeholderShift.finish();
        _placeholderOpacity.finish();
        _placeholderColor.finish();
        viewport()->update();
        return false;
    }
    _placeholderShift.update(dt, _st.placeholderShiftTransition);
    _placeholderOpacity.update(dt, _st.placeholderOpacityTransition);
    _placeholderColor.update(dt, _st.colorTransition);
    viewport()->update();
    return true;
}

bool FlatTextarea::viewportEvent(QEvent *e) {
    if (_touch && _touch->takeScreenTouch(e)) return true; // none yet during construction
    return QTextEdit::viewportEvent(e);
}

void FlatTextarea::keyPressEvent(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = Ui::ctrlHeld(mods);
    const bool enter = (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return);

    if (e->key() == Qt::Key_Backspace && Ui::commandAlone(mods)) {
        Ui::removeToLineStart(this);
    } else if (enter && ctrl == shift) {
        // Enter alone and Control-Shift-Enter submit, the latter with true. With just one of the
        // two modifiers Enter falls through to the last branch and breaks the line.
        emit submitted(ctrl && shift);
    } else if (e->key() == Qt::Key_Escape) {
        emit cancelled();
    } else if (e->key() == Qt::Key_Tab || (e->key() == Qt::Key_Backtab && ctrl)) {
        if (ctrl) {
            // An ignored key event goes on to the parent widget, so Control-Tab stays available to
            // the owner.
            e->ignore();
        } else {
            emit tabbed();
        }
    } else if (e->key() == Qt::Key_Search || e == QKeySequence::Find) {
        e->ignore();
    } else {
        if (enter && ctrl) {
            // Control-Enter is a new paragraph, as Enter would be in an editor that does
            // not send.
            e->setModifiers(e->modifiers() & ~Qt::ControlModifier);
        }
        const QString text = e->text();
        // The size test also guards at(0), as many keys carry no text. The signal follows the
        // handling of the key, so its slots find the document already changed.
        const bool spaced = (text.size() == 1 || text.size() == 2) &&
                            (text.at(0) == QLatin1Char('\n') || text.at(0) == QLatin1Char('\r') ||
                             text.at(0).isSpace() || text.at(0) == QChar(QChar::LineSeparator));
        _keys.keyPress(this, e, [this](QKeyEvent *key) { QTextEdit::keyPressEvent(key); });
        if (spaced) emit spacedReturnedPasted();
    }
}

void FlatTextarea::focusInEvent(QFocusEvent *e) {
    startPlaceholderColor(true);
    QTextEdit::focusInEvent(e);
}

void FlatTextarea::focusOutEvent(QFocusEvent *e) {
    startPlaceholderColor(false);
    QTextEdit::focusOutEvent(e);
}

void FlatTextarea::enterEvent(QEvent *e) {
    Ui::inputEntered(this, e);
    QTextEdit::enterEvent(e);
}

void FlatTextarea::leaveEvent(QEvent *e) {
    Ui::inputLeft(this, e);
    QTextEdit::leaveEvent(e);
}

void FlatTextarea::paintEvent(QPaintEvent *e) {
    {
        Painter p(viewport());
        const QRect r = viewport()->rect().intersected(e->rect());
        p.fillRect(r, _st.bgColor->brush);
        // While it fades out the placeholder is no longer marked visible but is still drawn, hence
        // the second condition. The scope around this painter matters: it has to be finished
        // before QTextEdit::paintEvent() opens its own on the same viewport to draw the text on
        // top.
        if (_placeholderVisible || animating()) {
            if (animating()) p.setOpacity(_placeholderOpacity.current());
            p.setClipRect(r);
            p.setFont(_st.font);
            p.setPen(_placeholderColor.current());
            const QRect placeholder = placeholderRect().translated(_placeholderShift.current(), 0);
            if (placeholderWraps()) {
                QTextOption option(_st.placeholderAlign);
                option.setWrapMode(QTextOption::WordWrap);
                p.drawText(placeholder, _placeholder, option);
            } else {
                p.drawText(placeholder, int(_st.placeholderAlign) | Qt::TextSingleLine,
                           placeholderShown());
            }
            p.setOpacity(1.);
        }
    }
    QTextEdit::paintEvent(e);
}

QRect FlatTextarea::placeholderRect() const {
    const QMargins &m = _st.textMargins;
    // The viewport already lies inside the fake margin, so that is taken off: a text margin of 10,
    // a fake margin of 2 and a placeholder offset of 1 give 9.
    const int left = m.left() - _fakeMargin + _st.placeholderPos.x();
    const int top = m.top() - _fakeMargin + _st.placeholderPos.y();
    const QWidget *area = viewport();
    return QRect(left, top, area->width() - left - m.right(), area->height() - top - m.bottom());
}

bool FlatTextarea::placeholderWraps() const {
    const QRect area = placeholderRect();
    const QRect needed = _st.font->metrics.boundingRect(
        area, int(_st.placeholderAlign) | Qt::TextWordWrap, _placeholder);
    // The width is tested too, because a single word wider than the area cannot be wrapped and
    // would stick out.
    return needed.height() <= area.height() && needed.width() <= area.width();
}

QString FlatTextarea::placeholderShown() const {
    if (placeholderWraps()) return _placeholder;
    return Ui::elidePlaceholder(_st.font, _placeholder, qMax(0, placeholderRect().width()));
}

int FlatTextarea::placeholderFitWidth() {
    const QMargins &m = _st.textMargins;
    const int left = m.left() - _fakeMargin + _st.placeholderPos.x();
    // The frame around the viewport: a border set by a style sheet counts once polished.
    ensurePolished();
    // Adds up what placeholderRect() takes off, plus one spare pixel: a text of 100 with left 9,
    // right 10 and no frame asks for 120, which leaves the placeholder 101.
    return _st.font->width(_placeholder) + left + m.right() + 2 * frameWidth() + 1;
}

void FlatTextarea::resizeEvent(QResizeEvent *e) {
    // The base class goes first, so that the lines are wrapped to the new width before the height
    // is measured.
    QTextEdit::resizeEvent(e);
    checkContentHeight();
}

void FlatTextarea::contextMenuEvent(QContextMenuEvent *e) {
    Ui::popupInputMenu(createStandardContextMenu(), e->globalPos());
}

void FlatTextarea::dragEnterEvent(QDragEnterEvent *e) { QTextEdit::dragEnterEvent(e); }

void FlatTextarea::dropEvent(QDropEvent *e) {
    // QTextEdit::dropEvent() inserts through insertFromMimeData(), which would emit the signal
    // itself. The flag holds that back, so one drop emits it once.
    _inDrop = true;
    QTextEdit::dropEvent(e);
    _inDrop = false;
    emit spacedReturnedPasted();
}

void FlatTextarea::mousePressEvent(QMouseEvent *e) { QTextEdit::mousePressEvent(e); }

QVariant FlatTextarea::loadResource(int, const QUrl &name) {
    return Ui::emojiImageResource(name, _st.font->height);
}

QMimeData *FlatTextarea::createMimeDataFromSelection() const {
    auto *result = new QMimeData();
    const QTextCursor c = textCursor();
    // Only plain text is offered, and without a selection the data stays empty. The caller takes
    // ownership of the object.
    if (c.hasSelection()) result->setText(getText(c.selectionStart(), c.selectionEnd()));
    return result;
}

void FlatTextarea::insertFromMimeData(const QMimeData *source) {
    QTextEdit::insertFromMimeData(source);
    if (!_inDrop) emit spacedReturnedPasted();
}

FlatMultilineTextArea::FlatMultilineTextArea(QWidget *parent, const style::flatTextarea &st,
                                             const QString &placeholder, const QString &value)
    : MultilineTextArea(parent), _area(new FlatTextarea(this, st, placeholder, value)) {
    // As the plain area: the height follows the text from the start, unbounded above.
    _area->setMinHeight(0);
    // The automatic height starts with this call, as it needs both bounds to be non-negative.
    // resized() is not connected yet, so the first size is taken over by hand below.
    _area->setMaxHeight(QWIDGETSIZE_MAX);
    resize(_area->size());
    connect(_area, &FlatTextarea::resized, this, [this] {
        followArea();
        emit resized();
    });
}

MultilineTextArea *FlatMultilineTextArea::create(QWidget *parent, const style::flatTextarea &st,
                                                 const QString &placeholder, const QString &value) {
    return new FlatMultilineTextArea(parent, st, placeholder, value);
}

void FlatMultilineTextArea::followArea() {
    // Resizing only on a difference ends the exchange between this method and resizeEvent(), which
    // call each other.
    if (height() != _area->height()) resize(width(), _area->height());
}

void FlatMultilineTextArea::setTextFast(const QString &text) { _area->setTextFast(text); }

void FlatMultilineTextArea::setMinHeight(int32 height) {
    _area->setMinHeight(height);
    // The area changes its height here without emitting resized(), so the connection made in the
    // constructor does not help and the height is taken over directly.
    followArea();
}

void FlatMultilineTextArea::setMaxHeight(int32 height) {
    _area->setMaxHeight(height);
    followArea();
}

void FlatMultilineTextArea::setMaxLength(int32 length) { _area->setMaxLength(length); }

void FlatMultilineTextArea::setReadOnly(bool readOnly) { _area->setReadOnly(readOnly); }

void FlatMultilineTextArea::resizeEvent(QResizeEvent *e) {
    // The width is the owner's; the height is the area's own.
    if (_area->width() != width()) _area->resize(width(), _area->height());
    // A height given from outside does not last: asked for 200 with an area 46 high, the widget
    // goes back to 46.
    followArea();
    MultilineTextArea::resizeEvent(e);
}

void FlatMultilineTextArea::changeEvent(QEvent *e) {
    if (e->type() == QEvent::FontChange) {
        // The same text in another font: the height follows at once.
        _area->setFont(font());
        _area->document()->setDefaultFont(font());
        // Emits resized() when the new font changes the height, and through that signal this
        // widget follows.
        _area->checkContentHeight();
    }
    MultilineTextArea::changeEvent(e);
}
