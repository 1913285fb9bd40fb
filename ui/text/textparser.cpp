/*
 * Turns a source string into the plain text, blocks and links of a Text. parse() walks the source
 * by character: checkEntities opens and closes formatting and emits whole links, checkCommand
 * obeys inline commands in rich text, parseCurrentChar copies or drops the character, and
 * parseEmojiFromCurrent claims an emoji. Plain text from _blockStart on is pending; createBlock
 * closes it with the flags, colour, link and emoji in effect, so it has to run before these
 * change. Links carry temporary indexes above kEntityLinkBase during the walk, and createLinks
 * swaps them for final ones.
 */
#include "ui/text/textparser.h"

#include "core/settings.h"
#include "core/textcommands.h"
#include "ui/text/textemoji.h"
#include "ui/text/textentities.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// The loop stops once the plain text holds this much...
constexpr int kPlainSoftLimit = 0x8000;
// ...and whatever one step appends is cut so that every symbol index fits in 16 bits, with
// room for the paragraph break and the emoji postfix the closing blocks may add.
constexpr int kPlainHardLimit = 0xFFF0;
// Added to kEntityLinkBase this gives 0x8000 + 0x7FFF = 0xFFFF, the largest index a uint16 holds.
constexpr int kMaxLinkData = 0x7FFF;
// Divides the link indexes used while parsing: values below it come from the source's own
// link-by-index commands, values above it number the entries of _links from 1, so the first is
// 0x8001.
constexpr uint16 kEntityLinkBase = 0x8000;

// Relies on the enum order: the link types have to stay together from 0 up to the bot command,
// with the formatting types after it.
bool isLinkEntity(EntityInTextType type) { return type >= 0 && type <= EntityInTextBotCommand; }

} // namespace

TextParser::TextParser(Text *text, const QString &source, const TextParseOptions &options)
    : _t(text),
      _src(source),
      _rich(options.flags & TextParseRichText),
      _multiline(options.flags & TextParseMultiline) {
    if (options.flags & TextParseLinks) {
        _entities = textParseEntities(_src, options.flags, _rich);
    }
    prepareEntities(_src.size());
    parse(options);
}

// Uses the caller's entities instead of searching for them. Kinds with a flag of their own are
// dropped when it is off; the others, such as custom links, pass whatever those flags say. Without
// TextParseLinks the list is ignored.
TextParser::TextParser(Text *text, const QString &source, const QList<EntityInText> &entities,
                       const TextParseOptions &options)
    : _t(text),
      _src(source),
      _rich(options.flags & TextParseRichText),
      _multiline(options.flags & TextParseMultiline) {
    if ((options.flags & TextParseLinks) && !entities.isEmpty()) {
        // With all four flags on the filter below would drop nothing, so the list is taken whole.
        const int all =
            TextParseMentions | TextParseHashtags | TextParseBotCommands | TextParseMono;
        if ((options.flags & all) == all) {
            _entities = entities;
        } else {
            for (const auto &entity : entities) {
                switch (entity.type) {
                case EntityInTextMention:
                    // Inside the switch, continue belongs to the loop and skips the entity, while
                    // break goes on to keep it.
                    if (!(options.flags & TextParseMentions)) continue;
                    break;
                case EntityInTextHashtag:
                    if (!(options.flags & TextParseHashtags)) continue;
                    break;
                case EntityInTextBotCommand:
                    if (!(options.flags & TextParseBotCommands)) continue;
                    break;
                case EntityInTextBold:
                case EntityInTextItalic:
                case EntityInTextCode:
                case EntityInTextPre:
                    if (!(options.flags & TextParseMono)) continue;
                    break;
                default: break;
                }
                _entities.push_back(entity);
            }
        }
    }
    prepareEntities(_src.size());
    parse(options);
}

// Given entities may come from anywhere: each is clamped to the source and the list is put
// in offset order, so that the walk never reads outside the source.
void TextParser::prepareEntities(int sourceLength) {
    for (auto &entity : _entities) {
        // An entity of an unknown type is made empty, and the walk passes over empty ones.
        if (entity.type < EntityInTextUrl || entity.type > EntityInTextPre) {
            entity.length = 0;
        }
        // The offset is clamped first, because the room for the length depends on it: in a source
        // of 12 units, offset 8 with length 10 becomes offset 8 with length 4.
        entity.offset = qBound(0, entity.offset, sourceLength);
        entity.length = qBound(0, entity.length, sourceLength - entity.offset);
    }
    // The sort is stable, so entities that start at the same offset keep the order they were given
    // in.
    std::stable_sort(
        _entities.begin(), _entities.end(),
        [](const EntityInText &a, const EntityInText &b) { return a.offset < b.offset; });
}

Qt::LayoutDirection TextParser::stringDirection(const QString &str, int32 from, int32 to) {
    const ushort *p = str.utf16() + qMax(0, from);
    const ushort *e = str.utf16() + qMin(int(str.size()), to);
    for (; p < e; ++p) {
        uint ucs4 = *p;
        // Direction belongs to the whole code point, so a surrogate pair is joined before the
        // lookup.
        if (QChar::isHighSurrogate(ucs4) && p + 1 < e && QChar::isLowSurrogate(p[1])) {
            ucs4 = QChar::surrogateToUcs4(ushort(ucs4), p[1]);
            ++p;
        }
        switch (QChar::direction(ucs4)) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return Qt::LayoutDirectionAuto;
}

// Adds up the widths as if the text were one long line. Going over _stopAfterWidth just sets a
// mark, so the block that went over stays and parse() stops after the current character.
void TextParser::blockCreated() {
    _sumWidth += _t->_blocks.back()->f_width();
    if (_sumWidth.floor().toInt() > _stopAfterWidth.toInt()) {
        _sumFinished = true;
    }
}

// Closes the pending text as one block. skipBack is zero or negative: with 10 units pending and
// skipBack -2 the block takes 8, and the last two open the next block. With nothing pending no
// block is made, so callers may call it before any change without checking.
void TextParser::createBlock(int32 skipBack) {
    // The highest index used by the source itself is noted even if no block comes of it, because
    // createLinks places the parser's own links after it.
    if (_lnkIndex < kEntityLinkBase && _lnkIndex > _maxLnkIndex) {
        _maxLnkIndex = _lnkIndex;
    }
    QString &plain = _t->_text;
    const int32 len = plain.size() + skipBack - _blockStart;
    if (len <= 0) {
        return;
    }
    const bool newline = !_emoji && len == 1 && plain.at(_blockStart) == QChar::LineFeed;
    // A preformatted part has ended, and the next text has to begin on a new line. A line break
    // that comes by itself will do; otherwise one is inserted before the pending text, which moves
    // on by one unit and keeps its length. When no text follows, the function has already
    // returned, so no extra line break is left at the end.
    if (_newlineAwaited) {
        _newlineAwaited = false;
        if (!newline) {
            plain.insert(_blockStart, QChar::LineFeed);
            _t->_blocks.push_back(new NewlineBlock(_t->_font, plain, uint16(_blockStart), 1));
            ++_blockStart;
            blockCreated();
        }
    }
    _lastSkipped = false;
    ITextBlock *block = nullptr;
    if (_emoji) {
        block = new EmojiBlock(_t->_font, plain, uint16(_blockStart), uint16(len), uchar(_flags),
                               _color, _lnkIndex, _emoji);
        _emoji = nullptr;
        _lastSkipped = true;
    } else if (newline) {
        block = new NewlineBlock(_t->_font, plain, uint16(_blockStart), uint16(len));
    } else {
        block = new TextBlock(_t->_font, plain, _t->_minResizeWidth, uint16(_blockStart),
                              uint16(len), uchar(_flags), _color, _lnkIndex);
    }
    _t->_blocks.push_back(block);
    _blockStart += len;
    blockCreated();
}

// The line feed has to stand alone to be recognised as a newline block, so the text before it is
// closed first.
void TextParser::createNewlineBlock() {
    createBlock();
    _t->_text.push_back(QChar::LineFeed);
    createBlock();
}

void TextParser::createSkipBlock(int32 w, int32 h) {
    createBlock();
    // The underscore is a placeholder that gives the block one symbol of its own, so block
    // positions stay in step with the plain text.
    _t->_text.push_back(QLatin1Char('_'));
    _t->_blocks.push_back(
        new SkipBlock(_t->_font, _t->_text, uint16(_blockStart), w, h, _lnkIndex));
    ++_blockStart;
    blockCreated();
}

void TextParser::appendShown(const QString &shown) {
    // Several links in a row can be appended before the main loop tests its soft limit, so the
    // room may run out; then nothing more is added.
    const int room = qMax(0, kPlainHardLimit - int(_t->_text.size()));
    _t->_text.append(shown.size() > room ? shown.left(room) : shown);
}

// Sorts a found link by its first character, or by the mail pattern, and derives the text to show.
// Apart from web addresses that is the original, unchanged.
void TextParser::getLinkData(const QString &original, QString &result, int32 &kind) const {
    if (!original.isEmpty() && original.at(0) == QLatin1Char('/')) {
        result = original;
        kind = -4;
    } else if (!original.isEmpty() && original.at(0) == QLatin1Char('@')) {
        result = original;
        kind = -3;
    } else if (!original.isEmpty() && original.at(0) == QLatin1Char('#')) {
        result = original;
        kind = -2;
    } else if (reMailStart().match(original).hasMatch()) {
        result = original;
        kind = -1;
    } else {
        const QUrl url(original, QUrl::TolerantMode);
        // An address that does not parse gives an empty, invalid URL here and is shown as typed. A
        // valid one is shown in its readable form, so the shown text may differ in length from the
        // source.
        const QUrl good(url.isValid() ? QString::fromUtf8(url.toEncoded()) : QString(),
                        QUrl::TolerantMode);
        result = good.isValid() ? good.toDisplayString() : original;
        kind = 1;
    }
}

// Ends are handled before starts, so a range that begins where another stops does not inherit its
// flags. A link is emitted whole and moves _ptr past its source text, while formatting changes
// _flags and notes where to undo the change.
bool TextParser::checkEntities() {
    // The map is ordered by end position, so its first key is the nearest end. At the end of the
    // source all remaining ones are closed.
    while (!_removeFlags.isEmpty() && (_ptr >= _removeFlags.firstKey() || _ptr >= _end)) {
        const QList<int32> removing = _removeFlags.first();
        for (const int32 flag : removing) {
            if (_flags & flag) {
                createBlock();
                _flags &= ~flag;
                if (flag == TextBlockFlagPre) {
                    _newlineAwaited = true;
                }
            }
        }
        _removeFlags.erase(_removeFlags.begin());
    }
    // Passes entities that have already ended, such as one lying inside a link that was emitted
    // whole.
    while (_waitingEntity != _entitiesEnd &&
           _start + _waitingEntity->offset + _waitingEntity->length <= _ptr) {
        ++_waitingEntity;
    }
    if (_waitingEntity == _entitiesEnd || _ptr < _start + _waitingEntity->offset) {
        return false;
    }

    int32 startFlags = 0;
    QString linkUrl, linkShown;
    int32 linkKind = 0;
    const EntityInText &entity = *_waitingEntity;
    const QChar *entityEnd = _start + entity.offset + entity.length;
    switch (entity.type) {
    case EntityInTextCustomUrl:
        // Here the source text is the label and the target comes with the entity. In the default
        // branch the source text is the target, and getLinkData derives the label.
        linkUrl = entity.text;
        linkShown = QString(_start + entity.offset, entity.length);
        linkKind = -5;
        break;
    case EntityInTextBold: startFlags = TextBlockFlagSemibold; break;
    case EntityInTextItalic: startFlags = TextBlockFlagItalic; break;
    case EntityInTextCode: startFlags = TextBlockFlagCode; break;
    case EntityInTextPre:
        createBlock();
        // Puts the part on a new line, except at the very beginning of the text or right after a
        // line break.
        if (!_t->_blocks.isEmpty() && _t->_blocks.back()->type() != TextBlockTypeNewline) {
            createNewlineBlock();
        }
        startFlags = TextBlockFlagPre;
        break;
    default:
        linkUrl = QString(_start + entity.offset, entity.length);
        getLinkData(linkUrl, linkShown, linkKind);
        break;
    }

    if (isLinkEntity(entity.type)) {
        createBlock();
        _links.push_back(TextLinkData{linkUrl, linkKind});
        // Computed after the push, so it is one more than the entry's position in _links counted
        // from the base.
        _lnkIndex = uint16(kEntityLinkBase + _links.size());
        appendShown(linkShown);
        const bool moved = (entityEnd > _ptr);
        // Jumps over the source text, because the shown text has been appended in its place.
        _ptr = entityEnd;
        createBlock();
        _lnkIndex = 0;
        skipTakenEntity();
        return moved;
    } else if (startFlags && !(_flags & startFlags)) {
        // Reached just when the flag is not yet in effect. With bold over 0 to 10 and again over 4
        // to 12, the second range is dropped and bold ends at 10.
        createBlock();
        _flags |= startFlags;
        _removeFlags[entityEnd].push_front(startFlags);
    }
    skipTakenEntity();
    return false;
}

// Moves to the next entity worth waiting for. Once _links is full, link entities are passed over
// and their text is read as ordinary characters, while formatting still applies.
void TextParser::skipTakenEntity() {
    ++_waitingEntity;
    const bool linksFull = _links.size() >= kMaxLinkData;
    while (_waitingEntity != _entitiesEnd &&
           (_waitingEntity->length <= 0 || (linksFull && isLinkEntity(_waitingEntity->type)))) {
        ++_waitingEntity;
    }
}

bool TextParser::readCommand() {
    // An unmoved pointer means that no command was recognised here, and nothing is consumed.
    const QChar *e = textSkipCommand(_ptr, _end, _links.size() < kMaxLinkData);
    if (e == _ptr) {
        return false;
    }
    // Formatting switches make a block only when they change the flags in effect.
    auto setFlag = [this](int32 flag, bool on) {
        if (bool(_flags & flag) != on) {
            createBlock();
            _flags = on ? (_flags | flag) : (_flags & ~flag);
        }
    };
    switch (_ptr[1].unicode()) {
    case TextCommandBoldOn: setFlag(TextBlockFlagBold, true); break;
    case TextCommandBoldOff: setFlag(TextBlockFlagBold, false); break;
    case TextCommandItalicOn: setFlag(TextBlockFlagItalic, true); break;
    case TextCommandItalicOff: setFlag(TextBlockFlagItalic, false); break;
    case TextCommandUnderlineOn: setFlag(TextBlockFlagUnderline, true); break;
    case TextCommandUnderlineOff: setFlag(TextBlockFlagUnderline, false); break;
    case TextCommandLinkByIndex:
        // Index 0 stands for no link, so this command also ends a link, including one opened by
        // URL.
        if (_ptr[2].unicode() != _lnkIndex) {
            createBlock();
            _lnkIndex = _ptr[2].unicode();
        }
        break;
    case TextCommandLinkByUrl: {
        // The unit after the command code holds the length, and the address follows it. Each such
        // command adds its own entry, even for an address seen before.
        const int length = _ptr[2].unicode();
        createBlock();
        _links.push_back(TextLinkData{QString(_ptr + 3, length), 0});
        _lnkIndex = uint16(kEntityLinkBase + _links.size());
    } break;
    case TextCommandColorOn: {
        const style::Color color(uchar(_ptr[2].unicode()), uchar(_ptr[3].unicode()),
                                 uchar(_ptr[4].unicode()), uchar(_ptr[5].unicode()));
        if (color != _color) {
            createBlock();
            _color = color;
        }
    } break;
    case TextCommandColorOff:
        if (_color) {
            createBlock();
            _color = style::Color();
        }
        break;
    case TextCommandSkipBlock:
        createBlock();
        createSkipBlock(_ptr[2].unicode(), _ptr[3].unicode());
        break;
    default: break;
    }
    _ptr = e;
    return true;
}

bool TextParser::checkCommand() {
    bool result = false;
    // A run of commands stops at the plain-text limit like any other step.
    while (_ptr < _end && _ptr->unicode() == TextCommand && _t->_text.size() < kPlainSoftLimit) {
        if (!readCommand()) {
            break;
        }
        result = true;
    }
    return result;
}

// Copies one character to the plain text, normalised where needed, or drops it. After a drop _ch
// is zero, which tells parseEmojiFromCurrent to do nothing.
void TextParser::parseCurrentChar() {
    _ch = (_ptr < _end) ? *_ptr : QChar(0);
    _emojiLookback = 0;
    const bool isNewLine = _multiline && chIsNewline(_ch);
    const bool isSpace = chIsSpace(_ch);
    const bool isDiac = chIsDiac(_ch);
    const bool isTilde = _checkTilde && _ch.unicode() == '~';
    bool skip = false;
    // A low surrogate met here has no partner, since the branch for high surrogates below consumes
    // a pair in one step.
    if (chIsBad(_ch) || _ch.isLowSurrogate()) {
        skip = true;
    } else if (isDiac) {
        // _diacs counts the marks since the last other character. Marks over the limit are
        // dropped, as are those after an emoji or a dropped character.
        if (_lastSkipped || _emoji || ++_diacs > chMaxDiacAfterSymbol()) {
            skip = true;
        }
    } else if (_ch.isHighSurrogate()) {
        if (_ptr + 1 < _end && (_ptr + 1)->isLowSurrogate()) {
            _t->_text.push_back(_ch);
            ++_ptr;
            _ch = *_ptr;
            // The high half is already in the plain text, so a block closed for this character has
            // to leave one unit behind for the next block.
            _emojiLookback = 1;
        } else {
            skip = true;
        }
    }
    _lastSkipped = skip;
    if (skip) {
        _ch = QChar(0);
        return;
    }

    // Runs of tildes get blocks of their own: the flag goes on before the first one and comes off
    // at the next other character that is kept.
    if (isTilde) {
        if (!(_flags & TextBlockFlagTilde)) {
            createBlock(-_emojiLookback);
            _flags |= TextBlockFlagTilde;
        }
    } else if (_flags & TextBlockFlagTilde) {
        createBlock(-_emojiLookback);
        _flags &= ~TextBlockFlagTilde;
    }
    if (isNewLine) {
        createNewlineBlock();
    } else if (isSpace && _ch.decompositionTag() != QChar::NoBreak) {
        // Breaking spaces of all kinds are stored as a plain one. A pending emoji is not closed
        // here, so spaces after it join its block; another character closes it.
        _t->_text.push_back(QLatin1Char(' '));
    } else {
        // A no-break space stays itself: the words beside it are never parted by a line end.
        if (_emoji) {
            createBlock(-_emojiLookback);
        }
        _t->_text.push_back(_ch);
    }
    if (!isDiac) {
        _diacs = 0;
    }
}

// Looks for an emoji that starts at the character just copied. A match does not become a block at
// once: its units stay pending with _emoji set, and the next createBlock turns them into the emoji
// block.
void TextParser::parseEmojiFromCurrent() {
    if (_ch.unicode() == 0) {
        return;
    }
    int len = 0;
    const EmojiData *e = emojiFromText(_ptr - _emojiLookback, _end, len);
    if (!e) {
        return;
    }
    // _emojiLookback + 1 units are already copied. For an emoji of 4 units that starts with a
    // surrogate pair, 4 - 1 - 1 = 2 more have to follow.
    for (int l = len - _emojiLookback - 1; l > 0; --l) {
        _t->_text.push_back(*++_ptr);
    }
    const ushort postfix = emojiFields(e).postfix;
    // A postfix the source left out is added and counted in len, so that the emoji block covers
    // it.
    if (postfix && _t->_text.back().unicode() != postfix) {
        _t->_text.push_back(QChar(postfix));
        ++len;
    }
    createBlock(-len);
    // Set after the text before the emoji has been closed; if it were set earlier, createBlock
    // would make that text the emoji.
    _emoji = e;
}

void TextParser::parse(const TextParseOptions &options) {
    if (options.maxw > 0 && options.maxh > 0) {
        // Allows for one line more than the height holds: with maxw 200, maxh 50 and a font height
        // of 20 the walk stops after (2 + 1) * 200 = 600 pixels of blocks.
        _stopAfterWidth = ((options.maxh / _t->_font->height) + 1) * options.maxw;
    } else {
        _stopAfterWidth = 0x7FFFFF;
    }

    _start = _src.constData();
    _end = _start + _src.size();
    _ptr = _start;
    // Trimming moves _ptr and _end but leaves _start alone, because entity offsets count from the
    // beginning of the whole source.
    while (_ptr != _end && chIsTrimmed(*_ptr, _rich)) {
        ++_ptr;
    }
    while (_ptr != _end && chIsTrimmed(*(_end - 1), _rich)) {
        --_end;
    }

    _t->_text.resize(0);
    _t->_text.reserve(int(_end - _ptr));

    _diacs = 0;
    _sumWidth = 0;
    _sumFinished = _newlineAwaited = false;
    _blockStart = 0;
    _emoji = nullptr;
    _ch = QChar(0);
    _emojiLookback = 0;
    _lastSkipped = false;
    _checkTilde = !cRetina() && _t->_font->size() == 13 && _t->_font->flags() == 0;

    // Entities that reach into the trimmed end stop there.
    const int trimmedEnd = int(_end - _start);
    for (auto &entity : _entities) {
        // With the trimmed end at 2, a range from 1 to 4 becomes 1 to 2 and one starting at 3
        // becomes empty. A longer link would carry _ptr beyond _end.
        if (entity.offset + entity.length > trimmedEnd) {
            entity.length = qMax(0, trimmedEnd - entity.offset);
        }
    }
    // These iterators are taken after the loop above, which writes to the list and may detach it;
    // iterators taken earlier could point into the old copy.
    _waitingEntity = _entities.cbegin();
    _entitiesEnd = _entities.cend();
    while (_waitingEntity != _entitiesEnd && _waitingEntity->length <= 0) {
        ++_waitingEntity;
    }

    // The range includes _end: no character is left in that pass, but checkEntities closes the
    // formatting that is still open.
    for (; _ptr <= _end; ++_ptr) {
        // A link moves the position to its end, where the next entity may begin at once.
        while (checkEntities()) {}
        if (_rich) {
            checkCommand();
        }
        parseCurrentChar();
        parseEmojiFromCurrent();
        if (_sumFinished || _t->_text.size() >= kPlainSoftLimit) {
            break;
        }
    }
    createBlock();
    // Ends that were not reached remain here when the walk stopped early at a limit.
    _removeFlags.clear();

    createLinks(options.flags);

    _t->_links.squeeze();
    _t->_blocks.squeeze();
    _t->_text.squeeze();
}

// Gives the links their final indexes, counted from 1. The first _maxLnkIndex places belong to
// links numbered by the source and are left empty here; the parser's own links follow. With
// _maxLnkIndex 2, the temporary index 0x8001 becomes 3 and its data is entry 0 of _links.
void TextParser::createLinks(int flags) {
    _t->_links.resize(_maxLnkIndex);
    for (ITextBlock *block : qAsConst(_t->_blocks)) {
        const uint16 index = block->lnkIndex();
        if (index <= kEntityLinkBase) {
            continue;
        }
        const int realIndex = _maxLnkIndex + (index - kEntityLinkBase);
        // Blocks that share a link have the same index. The first of them lengthens the list and
        // creates the link; the later ones just take over the number.
        if (_t->_links.size() < realIndex) {
            _t->_links.resize(realIndex);
            const TextLinkData &data = _links.at(realIndex - _maxLnkIndex - 1);
            TextLinkPtr link;
            switch (data.kind) {
            case -5: link = TextLinkPtr(new CustomTextLink(data.url)); break;
            case -4: link = TextLinkPtr(new BotCommandLink(data.url)); break;
            case -3:
                // In the web forms of mentions and hashtags, mid(1) drops the leading sign, which
                // is not part of the path.
                if (flags & TextParseMicroblogLinks) {
                    link = TextLinkPtr(new TextLink(
                        textMicroblogBase() + QLatin1Char('/') + data.url.mid(1), true));
                } else if (flags & TextParsePhotoSiteLinks) {
                    link = TextLinkPtr(new TextLink(textPhotoSiteBase() + QLatin1Char('/') +
                                                        data.url.mid(1) + QLatin1Char('/'),
                                                    true));
                } else {
                    link = TextLinkPtr(new MentionLink(data.url));
                }
                break;
            case -2:
                if (flags & TextParseMicroblogLinks) {
                    link =
                        TextLinkPtr(new TextLink(textMicroblogBase() + QLatin1String("/hashtag/") +
                                                     data.url.mid(1) + QLatin1String("?src=hash"),
                                                 true));
                } else if (flags & TextParsePhotoSiteLinks) {
                    link = TextLinkPtr(new TextLink(textPhotoSiteBase() +
                                                        QLatin1String("/explore/tags/") +
                                                        data.url.mid(1) + QLatin1Char('/'),
                                                    true));
                } else {
                    link = TextLinkPtr(new HashtagLink(data.url));
                }
                break;
            case -1: link = TextLinkPtr(new EmailLink(data.url)); break;
            default: link = TextLinkPtr(new TextLink(data.url, data.kind > 0)); break;
            }
            _t->setLink(uint16(realIndex), link);
        }
        block->setLnkIndex(uint16(realIndex));
    }
}
