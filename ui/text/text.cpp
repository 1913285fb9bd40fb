/*
 * Holds a text as a string plus an owned list of blocks, each covering the characters from its
 * start to the next block's start. Setting a text empties the object, lets TextParser fill it and
 * then measures the natural size, which countHeight() uses as a shortcut for wide layouts.
 * Painting and hit-testing are handed to a TextPainter made for the one call. Export walks the
 * blocks and puts link addresses back where the shown text stands for them. Every change of blocks
 * or links must also drop the lookup cache.
 */
#include "ui/text/text.h"

#include "core/rtl.h"
#include "core/textchars.h"
#include "core/textcommands.h"
#include "ui/text/textpainter.h"
#include "ui/text/textparser.h"
#include "ui/text/textstyle.h"

#include <QUrl>

namespace {

// A command of no arguments: marker, code, marker.
QString simpleCommand(ushort code) {
    // The string starts as three markers and the middle one is then replaced by the code.
    QString result(3, QChar(TextCommand));
    result[1] = QChar(code);
    return result;
}

} // namespace

// With maxw and maxh at zero the limit on how much of a long text is parsed is off.
const TextParseOptions _defaultOptions = {TextParseLinks | TextParseMultiline, 0, 0,
                                          Qt::LayoutDirectionAuto};
const TextParseOptions _textPlainOptions = {TextParseMultiline, 0, 0, Qt::LayoutDirectionAuto};

Text::Text(int32 minResizeWidth) : _minResizeWidth(minResizeWidth) {}

Text::Text(const style::Font &font, const QString &text, const TextParseOptions &options,
           int32 minResizeWidth, bool richText)
    : _minResizeWidth(minResizeWidth) {
    if (richText) {
        setRichText(font, text, options);
    } else {
        setText(font, text, options);
    }
}

// The blocks are owned through raw pointers, so they are cloned; sharing them would delete them
// twice. The lookup cache is not copied and starts empty.
Text::Text(const Text &other)
    : _minResizeWidth(other._minResizeWidth),
      _maxWidth(other._maxWidth),
      _minHeight(other._minHeight),
      _text(other._text),
      _font(other._font),
      _links(other._links),
      _startDir(other._startDir) {
    _blocks.reserve(other._blocks.size());
    for (const ITextBlock *block : other._blocks) {
        _blocks.push_back(block->clone());
    }
}

Text &Text::operator=(const Text &other) {
    // Without this check clean() would delete the very blocks that are about to be cloned.
    if (this == &other) {
        return *this;
    }
    clean();
    _minResizeWidth = other._minResizeWidth;
    _maxWidth = other._maxWidth;
    _minHeight = other._minHeight;
    _text = other._text;
    _font = other._font;
    _links = other._links;
    _startDir = other._startDir;
    _blocks.reserve(other._blocks.size());
    for (const ITextBlock *block : other._blocks) {
        _blocks.push_back(block->clone());
    }
    return *this;
}

Text::~Text() { clean(); }

void Text::dropLookupCache() const { _lookupCache.reset(); }

// Leaves _text, _font and _minResizeWidth alone. A setter that stops before parsing therefore has
// to clear _text itself, or the old string would remain with no blocks over it.
void Text::clean() {
    dropLookupCache();
    qDeleteAll(_blocks);
    _blocks.clear();
    _links.clear();
    _maxWidth = 0;
    _minHeight = 0;
    _startDir = Qt::LayoutDirectionAuto;
}

void Text::setText(const style::Font &font, const QString &text, const TextParseOptions &options) {
    // Comes before parsing and measuring, so that a default style is set up by then if none is
    // current.
    if (!textstyleCurrent()) {
        _initDefault();
    }
    _font = font;
    clean();
    if (!_font) { // nothing can be measured without a font: the text stays null
        _text.clear();
        return;
    }
    { TextParser parser(this, text, options); }
    // The braces above end the parser's life before its blocks are measured. Passing true also
    // settles the direction of each paragraph, which later recounts leave as it is.
    recountNaturalSize(true, options.dir);
}

// Runs the same steps as setText(), but hands the parser the caller's entities.
void Text::setMarkedText(const style::Font &font, const QString &text,
                         const QList<EntityInText> &entities, const TextParseOptions &options) {
    if (!textstyleCurrent()) {
        _initDefault();
    }
    _font = font;
    clean();
    if (!_font) { // nothing can be measured without a font: the text stays null
        _text.clear();
        return;
    }
    { TextParser parser(this, text, entities, options); }
    recountNaturalSize(true, options.dir);
}

// Rewrites bracket tags as in-text commands and passes the result to setText(). For example
// "a[b]c[/b]" becomes "a", a three-character bold-on command, "c" and a three-character bold-off
// command. Text that is not a recognised tag is copied as written.
void Text::setRichText(const style::Font &font, const QString &text, TextParseOptions options,
                       const QMap<QChar, QPair<QString, QString>> &tags) {
    QString parsed;
    parsed.reserve(text.size());
    const QChar *s = text.constData();
    const QChar *const e = s + text.size();
    const QChar *b = s; // start of the run not yet copied
    // Copies the pending run but does not move b; after a flush the caller has to set b past what
    // it replaced, or the run would be copied again.
    auto flush = [&](const QChar *upTo) {
        if (upTo > b) {
            parsed.append(b, int(upTo - b));
        }
    };
    while (s < e) {
        // The backslash itself is dropped and the character after it loses its meaning, so "\[b]"
        // yields "[b]" as plain text and a double backslash yields one. A lone backslash at the
        // very end disappears.
        if (s->unicode() == '\\') {
            flush(s);
            ++s;
            b = s;
            if (s < e) {
                ++s; // the escaped character is copied with the next run
            }
            continue;
        }
        if (s->unicode() != '[') {
            ++s;
            continue;
        }
        const QChar *tag = s + 1;
        const bool closing = (tag < e && tag->unicode() == '/');
        if (closing) {
            ++tag;
        }
        // A short tag is exactly one letter and a closing bracket. The bound on tag + 1 keeps both
        // reads inside the text.
        if (tag + 1 < e && tag[1].unicode() == ']') {
            const ushort letter = tag->unicode();
            QString replacement;
            bool found = true;
            switch (letter) {
            case 'b':
                replacement = simpleCommand(closing ? TextCommandBoldOff : TextCommandBoldOn);
                break;
            case 'i':
                replacement = simpleCommand(closing ? TextCommandItalicOff : TextCommandItalicOn);
                break;
            case 'u':
                replacement =
                    simpleCommand(closing ? TextCommandUnderlineOff : TextCommandUnderlineOn);
                break;
            default: {
                // Only the closing form of "a" is built in here. A bare "[a]" without an address
                // is looked up in the tags map like any other letter, while b, i and u never reach
                // the map.
                if (closing && letter == 'a') {
                    replacement = textcmdStopLink();
                } else {
                    const auto i = tags.constFind(*tag);
                    if (i == tags.cend()) {
                        found = false;
                    } else {
                        // In each pair the first string replaces the opening tag and the second
                        // the closing one.
                        replacement = closing ? i->second : i->first;
                    }
                }
            } break;
            }
            // An unknown letter falls through, so the bracket ends up copied as ordinary text.
            if (found) {
                flush(s);
                parsed.append(replacement);
                s = tag + 2;
                b = s;
                continue;
            }
        }
        if (!closing && tag < e && tag->unicode() == 'a') {
            // [a href="URL"]: the letter, one or more spaces, the keyword, the URL in quotes.
            const QChar *p = tag + 1;
            const QChar *spaces = p;
            while (p < e && p->unicode() == ' ') {
                ++p;
            }
            static const QString keyword = QStringLiteral("href=\"");
            // At least one space is required before the keyword, and the remaining length is
            // checked before the comparison. fromRawData() compares in place without copying the
            // characters.
            if (p > spaces && e - p >= keyword.size() &&
                QString::fromRawData(p, keyword.size()) == keyword) {
                const QChar *urlStart = p + keyword.size();
                const QChar *urlEnd = urlStart;
                while (urlEnd < e && urlEnd->unicode() != '"') {
                    ++urlEnd;
                }
                // The closing quote must be followed at once by "]"; otherwise the whole tag stays
                // as text. The address is taken literally, so a backslash inside it is kept.
                if (urlEnd + 1 < e && urlEnd[1].unicode() == ']') {
                    flush(s);
                    parsed.append(textcmdStartLink(QString(urlStart, int(urlEnd - urlStart))));
                    s = urlEnd + 2;
                    b = s;
                    continue;
                }
            }
        }
        ++s; // not a tag: the bracket stays as written
    }
    flush(e);
    // The options were passed by value, so the added flag does not reach the caller's copy. It
    // tells the parser that the string carries commands.
    options.flags |= TextParseRichText;
    setText(font, parsed, options);
}

bool Text::hasSkipBlock() const {
    return !_blocks.isEmpty() && _blocks.back()->type() == TextBlockTypeSkip;
}

// Link indices start at 1, with 0 meaning no link, so index 1 changes _links[0]. An index outside
// the list is ignored.
void Text::setLink(uint16 lnkIndex, const TextLinkPtr &link) {
    if (!lnkIndex || lnkIndex > _links.size()) {
        return;
    }
    _links[lnkIndex - 1] = link;
    dropLookupCache();
}

// The list must not be empty. Cutting the string at the block's start keeps characters and blocks
// in step, and that start has to be read before the block is deleted.
void Text::removeLastBlock() {
    ITextBlock *block = _blocks.takeLast();
    _text.resize(block->from());
    delete block;
}

// Reserves an area at the end of the text by means of one placeholder character and a block
// covering it. A call with the size already set changes nothing; another size replaces the old
// block, so there is one at most.
void Text::setSkipBlock(int32 width, int32 height) {
    if (hasSkipBlock()) {
        const auto block = static_cast<const SkipBlock *>(_blocks.back());
        if (block->width() == width && block->height() == height) {
            return;
        }
        removeLastBlock();
    }
    // The placeholder goes in first because the block is given the string and its own position in
    // it: after 5 characters the "_" stands at index 5, which is _text.size() - 1.
    _text.push_back(QLatin1Char('_'));
    _blocks.push_back(new SkipBlock(_font, _text, uint16(_text.size() - 1), width, height, 0));
    // With false the stored paragraph directions are kept and the direction argument is not used,
    // so the placeholder has no say in them.
    recountNaturalSize(false, Qt::LayoutDirectionAuto);
}

void Text::removeSkipBlock() {
    if (hasSkipBlock()) {
        removeLastBlock();
        recountNaturalSize(false, Qt::LayoutDirectionAuto);
    }
}

// Computes the size with line breaks at newlines only: _maxWidth is the widest paragraph and
// _minHeight the sum of the line heights. When `initial` is true it also stores each paragraph's
// direction.
void Text::recountNaturalSize(bool initial, Qt::LayoutDirection optionsDir) {
    dropLookupCache();
    NewlineBlock *lastNewline = nullptr;
    int lastNewlineStart = 0;
    // A paragraph's direction is kept in the newline block before it, or in _startDir for the
    // first paragraph, which has none.
    auto storeDirection = [&](int to) {
        Qt::LayoutDirection dir = optionsDir;
        if (dir == Qt::LayoutDirectionAuto) {
            dir = TextParser::stringDirection(_text, lastNewlineStart, to);
        }
        if (lastNewline) {
            lastNewline->setNextDirection(dir);
        } else {
            _startDir = dir;
        }
    };

    _maxWidth = 0;
    _minHeight = 0;
    QFixed width = 0, last_rBearing = 0, last_rPadding = 0;
    int32 lineHeight = 0;
    for (ITextBlock *block : qAsConst(_blocks)) {
        const int32 blockHeight = _blockHeight(block, _font);
        const QFixed rBearing = _blockRBearing(block);
        if (block->type() == TextBlockTypeNewline) {
            // An empty line has no block to give it a height, so it takes that of the newline
            // itself.
            if (!lineHeight) {
                lineHeight = blockHeight;
            }
            if (initial) {
                // Must run before lastNewline moves on: the direction found here belongs to the
                // paragraph that this newline ends.
                storeDirection(block->from());
            }
            lastNewlineStart = block->from();
            lastNewline = static_cast<NewlineBlock *>(block);

            _minHeight += lineHeight;
            lineHeight = 0;
            last_rBearing = rBearing;
            last_rPadding = block->f_rpadding();
            if (_maxWidth < width) {
                _maxWidth = width;
            }
            width = block->f_width() - last_rBearing;
            continue;
        }
        width += block->f_lpadding();
        // A block's right bearing and right padding are added only once another block follows, so
        // they do not count at a line's end. Take blocks 50 and 30 wide with bearings 2 and 1, the
        // first with right padding 4 and neither with left padding: the width goes to 48, then to
        // 48 + 2 + (4 + 30 - 1) = 83.
        width += last_rBearing + (last_rPadding + block->f_width() - rBearing);
        lineHeight = qMax(lineHeight, blockHeight);
        last_rBearing = rBearing;
        last_rPadding = block->f_rpadding();
    }
    if (initial) {
        storeDirection(_text.size());
    }
    // A last line without width adds no height. The test also protects _blocks.back() below, since
    // a text without blocks has width 0.
    if (width > 0) {
        if (!lineHeight) {
            lineHeight = _blockHeight(_blocks.back(), _font);
        }
        _minHeight += lineHeight;
        if (_maxWidth < width) {
            _maxWidth = width;
        }
    }
}

namespace {

// A line of Text::countHeight being filled, and the height of the lines before it.
struct CountedLine {
    int32 result = 0; // the height of the lines ended
    int32 lineHeight = 0;
    // widthLeft is the room left on the line. The bearing and padding of the last piece are held
    // apart and charged only when something follows it on the same line.
    QFixed widthLeft, last_rBearing, last_rPadding;
    // No word has ended on this line yet (only pieces of a long word or joined words stand
    // on it): the line may end within them. Once a joined word stands on it, the line ends
    // after a joined word rather than inside a word.
    bool longWordLine = true, joinedLine = false;
};

// The words of a text block that does not fit the rest of the line, laid out from there.
// Compiled twice: a block that joins no words keeps the loop of the plain rule. The line
// comes and goes by value, so that the loop keeps it in registers.
template <bool kJoins>
CountedLine countWords(const TextBlock &block, QFixed width, int32 blockHeight, CountedLine line) {
    const auto &words = block.words();
    const int count = words.size();
    // The f_ values are a snapshot of the line at the last place where it may end, and f is the
    // index of the first word after that place. At first this is the start of the block.
    QFixed f_wLeft = line.widthLeft;
    int32 f_lineHeight = line.lineHeight;
    int f = 0;
    JoinedRun run(words, width);
    const auto overlongRun = [&run] { return run.overlong(); };
    for (int j = 0; j < count; ++j) {
        const TextWord *word = &words[j];
        const bool wordEndsHere = word->endsWord();
        // The sign of a stored width is not part of its measure, so the absolute value is used.
        QFixed j_width = word->f_width() >= 0 ? word->f_width() : -word->f_width();
        // With 100 left, a previous bearing of 1 and padding of 4, a word 30 wide with bearing 2
        // leaves 100 - 1 - (4 + 30 - 2) = 67.
        const QFixed newWidthLeft = line.widthLeft - line.last_rBearing -
                                    (line.last_rPadding + j_width - word->f_rbearing());
        if (newWidthLeft >= 0) {
            line.last_rBearing = word->f_rbearing();
            line.last_rPadding = word->f_rpadding();
            line.widthLeft = newWidthLeft;
            line.lineHeight = qMax(line.lineHeight, blockHeight);
            if (wordEndsHere) {
                line.longWordLine = false;
            }
            // Not every word that fits is a place to break. Only when the rule allows it is the
            // snapshot moved; otherwise a later overflow goes back past this word.
            if (_lineMayEndAfter<kJoins>(*word, line.longWordLine, line.joinedLine, overlongRun)) {
                f_wLeft = line.widthLeft;
                f_lineHeight = line.lineHeight;
                f = j + 1;
                line.joinedLine = line.joinedLine || (kJoins && word->joined());
            }
            run.template passed<kJoins>(j);
            continue;
        }
        // Words from f up to j fitted but may not be parted from the one that did not, so the line
        // returns to the snapshot and word f opens the next line. Setting j back makes the loop
        // lay out the words after f again.
        if (f != j) {
            j = f;
            word = &words[j];
            line.widthLeft = f_wLeft;
            line.lineHeight = f_lineHeight;
            j_width = word->f_width() >= 0 ? word->f_width() : -word->f_width();
        }
        // The line ends and the word opens a new one without a check that it fits, so widthLeft
        // may become negative for a word wider than the whole line.
        line.result += line.lineHeight;
        line.lineHeight = qMax(0, blockHeight);
        line.last_rBearing = word->f_rbearing();
        line.last_rPadding = word->f_rpadding();
        line.widthLeft = width - (j_width - line.last_rBearing);
        line.longWordLine = !word->endsWord();
        line.joinedLine = kJoins && word->joined();
        run.template passed<kJoins>(j);
        // The line may end after its first word, so f moves past it. This guarantees progress:
        // each new line takes at least one word, even when j was set back.
        f = j + 1;
        f_wLeft = line.widthLeft;
        f_lineHeight = line.lineHeight;
    }
    return line;
}

} // namespace

// Follows the same arithmetic as recountNaturalSize(), but counts down the room left instead of
// adding up a width. Widths below _minResizeWidth are raised to it.
int32 Text::countHeight(int32 w) const {
    QFixed width = w;
    if (width < _minResizeWidth) {
        width = _minResizeWidth;
    }
    // At the natural width or more no paragraph wraps, so the stored height is the answer and the
    // blocks need no walk.
    if (width >= _maxWidth) {
        return _minHeight;
    }
    CountedLine line;
    line.widthLeft = width;
    for (const ITextBlock *b : _blocks) {
        const int32 blockHeight = _blockHeight(b, _font);
        const QFixed rBearing = _blockRBearing(b);
        if (b->type() == TextBlockTypeNewline) {
            if (!line.lineHeight) {
                line.lineHeight = blockHeight;
            }
            line.result += line.lineHeight;
            line.lineHeight = 0;
            line.last_rBearing = rBearing;
            line.last_rPadding = b->f_rpadding();
            line.widthLeft = width - (b->f_width() - line.last_rBearing);
            line.longWordLine = true;
            line.joinedLine = false;
            continue;
        }
        line.widthLeft -= b->f_lpadding();
        // Tries the whole block first; its words are looked at only if it does not fit in one
        // piece.
        const QFixed newWidthLeft =
            line.widthLeft - line.last_rBearing - (line.last_rPadding + b->f_width() - rBearing);
        if (newWidthLeft >= 0) {
            line.last_rBearing = rBearing;
            line.last_rPadding = b->f_rpadding();
            line.widthLeft = newWidthLeft;
            line.lineHeight = qMax(line.lineHeight, blockHeight);
            // A block placed whole counts as ended words, so a long word that follows is not
            // treated as if it had the line to itself.
            line.longWordLine = false;
            continue;
        }
        if (b->type() == TextBlockTypeText) {
            const auto *block = static_cast<const TextBlock *>(b);
            line = block->joins() ? countWords<true>(*block, width, blockHeight, line)
                                  : countWords<false>(*block, width, blockHeight, line);
            continue;
        }
        // Other kinds of block cannot be divided: they move to a new line whole, even when wider
        // than it.
        line.result += line.lineHeight;
        line.lineHeight = qMax(0, blockHeight);
        line.last_rBearing = rBearing;
        line.last_rPadding = b->f_rpadding();
        line.widthLeft = width - (b->f_width() - line.last_rBearing);
        line.longWordLine = true;
        line.joinedLine = false;
    }
    // The last line counts only if something took room on it, matching the width test that ends
    // recountNaturalSize().
    if (line.widthLeft < width) {
        line.result += line.lineHeight;
    }
    return line.result;
}

namespace {

// How the shown text of a link relates to its address.
bool shownIsAddress(const QString &shown, const QString &address) {
    // Compares with both the display form and the raw address, because the shown text may be the
    // beginning of either. If the address does not parse, it serves as its own display form.
    const QUrl url(address, QUrl::TolerantMode);
    const QString display = url.isValid() ? url.toDisplayString() : address;
    if (display.startsWith(shown) || address.startsWith(shown)) {
        return true;
    }
    // A shortened form is the display form's beginning followed by "..."; a shown text of
    // its own that merely starts like the address (as "here" does "http://...") is not one.
    const int len = shown.size() - 3;
    // A shown text of 13 characters ending in "..." is compared by its first 10. One that is
    // nothing but the dots does not pass.
    return shown.size() > 3 && shown.endsWith(QLatin1String("...")) && display.size() >= len &&
           shown.leftRef(len) == display.leftRef(len);
}

// An index of 0, one beyond the list and a null link all give the empty string, which callers take
// as a sign to keep the shown text.
const QString &linkAddress(const QVector<TextLinkPtr> &links, uint16 index) {
    static const QString empty;
    if (!index || index > links.size() || !links.at(index - 1)) {
        return empty;
    }
    return links.at(index - 1)->text();
}

// The kind of a link entity written as its address.
EntityInTextType addressEntityType(const QString &address) {
    // The address must not be empty; originalEntities() tests that first. An "@" past the first
    // character means an e-mail address only if there is no slash, so an address with both is
    // taken as a web address.
    const QChar first = address.at(0);
    if (first == QLatin1Char('@')) {
        return EntityInTextMention;
    } else if (first == QLatin1Char('#')) {
        return EntityInTextHashtag;
    } else if (first == QLatin1Char('/')) {
        return EntityInTextBotCommand;
    } else if (address.indexOf(QLatin1Char('@')) > 0 && address.indexOf(QLatin1Char('/')) < 0) {
        return EntityInTextEmail;
    }
    return EntityInTextUrl;
}

// Walks the blocks in order and then one step for the end of the text. `linkChange` is told
// each change of the link index with the range of the link that closes (index 0 when none
// was open); `step` gets every block with its range, and null with the end at the end.
template <typename LinkChange, typename Step>
void walkBlocks(const QVector<ITextBlock *> &blocks, int textSize, LinkChange &&linkChange,
                Step &&step) {
    uint16 lnkIndex = 0;
    int lnkFrom = 0;
    // The extra turn at i == count has a null block with link index 0, which closes a link still
    // open at the end of the text.
    for (int i = 0, count = blocks.size(); i <= count; ++i) {
        const ITextBlock *block = (i < count) ? blocks.at(i) : nullptr;
        const uint16 blockLnkIndex = block ? block->lnkIndex() : 0;
        const int blockFrom = block ? block->from() : textSize;
        // The link change is reported before the block's own step, so a closed link's text is
        // written before that of the block after it.
        if (blockLnkIndex != lnkIndex) {
            linkChange(lnkIndex, lnkFrom, blockFrom);
            lnkIndex = blockLnkIndex;
            lnkFrom = blockFrom;
        }
        // Blocks store only where they start, so the end is the next block's start, or the text's
        // end for the last one.
        const int blockTo = (i + 1 < count) ? blocks.at(i + 1)->from() : textSize;
        step(block, blockFrom, block ? blockTo : textSize);
    }
}

} // namespace

// The range is half-open, and an empty or reversed one gives an empty string. Plain text is
// appended block by block, link text all at once when the link closes.
QString Text::original(uint16 selectedFrom, uint16 selectedTo, ExpandLinksMode mode) const {
    QString result;
    if (selectedFrom >= selectedTo) {
        return result;
    }
    result.reserve(_text.size());
    const int from = selectedFrom, to = selectedTo;
    walkBlocks(
        _blocks, _text.size(),
        [&](uint16 lnkIndex, int lnkFrom, int lnkTo) {
            // The link's range is cut to the selection, so a link outside it adds nothing.
            const int rangeFrom = qMax(from, lnkFrom), rangeTo = qMin(to, lnkTo);
            if (!lnkIndex || rangeTo <= rangeFrom) {
                return;
            }
            const QString shown = _text.mid(rangeFrom, rangeTo - rangeFrom);
            const QString &address = linkAddress(_links, lnkIndex);
            const bool whole = (rangeFrom == lnkFrom && rangeTo == lnkTo);
            // A link selected in part is copied as shown, since its full address would stand for
            // more than was selected.
            if (address.isEmpty() || mode == ExpandLinksNone || !whole) {
                result += shown;
            } else if (shownIsAddress(shown, address)) {
                // A shortened link gives back its whole address here.
                result += address;
            } else if (mode == ExpandLinksAll) {
                // A link shown as "here" is written as "here ( ADDRESS )" in this mode.
                result += shown + QLatin1String(" ( ") + address + QLatin1String(" )");
            } else {
                result += shown;
            }
        },
        [&](const ITextBlock *block, int blockFrom, int blockTo) {
            // Blocks of a link are left to the callback above, or they would appear twice. The
            // skip block's "_" is only a placeholder and is left out.
            if (!block || block->type() == TextBlockTypeSkip || block->lnkIndex()) {
                return;
            }
            const int rangeFrom = qMax(from, blockFrom), rangeTo = qMin(to, blockTo);
            if (rangeTo > rangeFrom) {
                result += _text.midRef(rangeFrom, rangeTo - rangeFrom);
            }
        });
    return result;
}

QList<EntityInText> Text::originalEntities() const {
    // Offsets count in the exported string, not in _text, so originalLength grows by the address
    // wherever an address replaces the shown text. Given 4 plain characters and then a link shown
    // shortened with a 30-character address, the entity has offset 4 and length 30.
    QList<EntityInText> result;
    int originalLength = 0, lnkStart = 0, italicStart = 0, boldStart = 0, codeStart = 0,
        preStart = 0;
    int32 flags = 0;
    walkBlocks(
        _blocks, _text.size(),
        [&](uint16 lnkIndex, int lnkFrom, int lnkTo) {
            if (lnkIndex && lnkTo > lnkFrom) {
                const QString shown = _text.mid(lnkFrom, lnkTo - lnkFrom);
                const QString &address = linkAddress(_links, lnkIndex);
                if (address.isEmpty()) {
                    originalLength += shown.size();
                } else if (shownIsAddress(shown, address)) {
                    originalLength += address.size();
                    result.push_back(EntityInText(addressEntityType(address), lnkStart,
                                                  originalLength - lnkStart));
                } else {
                    originalLength += shown.size();
                    // The shown text stays in the string here, so the length is that of the shown
                    // text and the address travels in the entity.
                    result.push_back(EntityInText(EntityInTextCustomUrl, lnkStart,
                                                  originalLength - lnkStart, address));
                }
            }
            lnkStart = originalLength; // where the link that opens here starts
        },
        [&](const ITextBlock *block, int blockFrom, int blockTo) {
            // The null block at the end has no flags, so runs still open are closed there.
            const int32 blockFlags = block ? block->flags() : 0;
            if (blockFlags != flags) {
                const struct {
                    int32 flag;
                    EntityInTextType type;
                    int *start;
                } styles[] = {
                    {TextBlockFlagItalic, EntityInTextItalic, &italicStart},
                    {TextBlockFlagSemibold, EntityInTextBold, &boldStart},
                    {TextBlockFlagCode, EntityInTextCode, &codeStart},
                    {TextBlockFlagPre, EntityInTextPre, &preStart},
                };
                for (const auto &style : styles) {
                    // A run is recorded when its flag goes out, from the start noted when it came
                    // on. A flag that stays on across several blocks therefore gives one entity.
                    const bool was = flags & style.flag, now = blockFlags & style.flag;
                    if (was && !now) {
                        result.push_back(
                            EntityInText(style.type, *style.start, originalLength - *style.start));
                    } else if (!was && now) {
                        *style.start = originalLength;
                    }
                }
                flags = blockFlags;
            }
            // Link characters are counted when the link closes, and the skip block is not part of
            // the exported text, so neither is added here.
            if (block && block->type() != TextBlockTypeSkip && !block->lnkIndex()) {
                originalLength += blockTo - blockFrom;
            }
        });
    return result;
}

namespace {

// Painting changes the painter's pen per block and its font; the caller gets both back.
class PenAndFontKeeper {
public:
    // The pen and font are copied, as the painter's own will be replaced while drawing.
    explicit PenAndFontKeeper(QPainter &p) : _p(p), _pen(p.pen()), _font(p.font()) {}
    ~PenAndFontKeeper() {
        _p.setPen(_pen);
        _p.setFont(_font);
    }

private:
    QPainter &_p;
    const QPen _pen;
    const QFont _font;
};

} // namespace

void Text::draw(QPainter &p, int32 left, int32 top, int32 width, Qt::Alignment align, int32 yFrom,
                int32 yTo, uint16 selectedFrom, uint16 selectedTo) const {
    // Declared before the TextPainter and so destroyed after it: the pen and font are put back
    // once drawing has fully ended, on every way out.
    PenAndFontKeeper keeper(p);
    TextPainter painter(&p, this);
    painter.draw(left, top, width, align, yFrom, yTo, selectedFrom, selectedTo);
}

void Text::drawElided(QPainter &p, int32 left, int32 top, int32 width, int32 lines,
                      Qt::Alignment align, int32 yFrom, int32 yTo, int32 removeFromEnd) const {
    PenAndFontKeeper keeper(p);
    TextPainter painter(&p, this);
    painter.drawElided(left, top, width, align, lines, yFrom, yTo, removeFromEnd);
}

void Text::drawLeftElided(QPainter &p, int32 left, int32 top, int32 width, int32 outerWidth,
                          int32 lines, Qt::Alignment align, int32 yFrom, int32 yTo,
                          int32 removeFromEnd) const {
    // In a right-to-left interface the position is mirrored inside the outer width: left 10 and
    // width 100 in an outer width of 300 become 300 - 10 - 100 = 190.
    drawElided(p, rtl() ? (outerWidth - left - width) : left, top, width, lines, align, yFrom, yTo,
               removeFromEnd);
}

void Text::drawLeft(QPainter &p, int32 left, int32 top, int32 width, int32 outerWidth,
                    Qt::Alignment align, int32 yFrom, int32 yTo, uint16 selectedFrom,
                    uint16 selectedTo) const {
    draw(p, rtl() ? (outerWidth - left - width) : left, top, width, align, yFrom, yTo, selectedFrom,
         selectedTo);
}

TextLinkPtr Text::link(int32 x, int32 y, int32 width, Qt::Alignment align) const {
    // A null QPainter is passed because this call only asks what lies at a point and has nothing
    // to paint on. getState() and getSymbol() do the same.
    TextPainter painter(nullptr, this);
    return painter.link(x, y, width, align);
}

TextLinkPtr Text::linkLeft(int32 x, int32 y, int32 width, int32 outerWidth,
                           Qt::Alignment align) const {
    return link(rtl() ? (outerWidth - x - width) : x, y, width, align);
}

void Text::getState(TextLinkPtr &lnk, bool &inText, int32 x, int32 y, int32 width,
                    Qt::Alignment align) const {
    TextPainter painter(nullptr, this);
    painter.getState(lnk, inText, x, y, width, align);
}

void Text::getSymbol(uint16 &symbol, bool &after, bool &upon, int32 x, int32 y, int32 width,
                     Qt::Alignment align) const {
    TextPainter painter(nullptr, this);
    painter.getSymbol(symbol, after, upon, x, y, width, align);
}

uint32 Text::adjustSelection(uint16 from, uint16 to, TextSelectType selectType) const {
    const int length = _text.size();
    // The start goes in the upper 16 bits and the end in the lower 16, so 4 and 7 give 0x00040007.
    const auto pack = [](int a, int b) { return (uint32(uint16(a)) << 16) | uint32(uint16(b)); };
    // A start past the text or a reversed range is returned unchanged; this also keeps the
    // character reads below from running on an empty text.
    if (from >= length || from > to) {
        return pack(from, to);
    }
    int start = from, end = to;
    if (end > length) {
        end = length - 1;
    }
    bool (*separator)(QChar) = nullptr;
    if (selectType == TextSelectWords) {
        separator = chIsWordSeparator;
    } else if (selectType == TextSelectParagraphs) {
        separator = chIsParagraphSeparator;
    }
    // For other selection types no separator is chosen and the range is not widened.
    if (separator) {
        // Inside a word the start moves back to its first character; on a separator it stays. In
        // "one two three", selecting words from 5 to 5 moves the start to 4.
        if (!separator(_text.at(start))) {
            while (start > 0 && !separator(_text.at(start - 1))) {
                --start;
            }
        }
        if (end < length) {
            // An end on a separator takes that one character in; otherwise it runs to the next
            // separator and stops before it. In the same example an end of 5 becomes 7, selecting
            // "two", while an end of 7 is on the space and becomes 8.
            if (separator(_text.at(end))) {
                ++end;
            } else {
                while (end < length && !separator(_text.at(end))) {
                    ++end;
                }
            }
        }
    }
    return pack(start, end);
}
