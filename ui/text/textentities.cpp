#include "ui/text/textentities.h"

#include "core/textchars.h"
#include "core/textcommands.h"
#include "ui/text/TextParseOptions.h"
#include "ui/text/linksets.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <climits>

namespace {

// "\s", "\w", "\d" follow the Unicode classes where an expression is made with Unicode;
// without it they are ASCII only ("\W" is then every non-ASCII character, too).
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kAscii = QRegularExpression::NoPatternOption;

// The Cyrillic letters of host labels (А-Я, а-я, Ё, ё) and of the domain "рф".
#define CYRILLIC_LABEL R"(\x{0410}-\x{042F}\x{0430}-\x{044F}\x{0401}\x{0451})"
#define CYRILLIC_RF R"(\x{0440}\x{0444})"
// What may stand before a mention, a bot command or a block (besides the text start).
#define ENTITY_BEFORE R"([\s\.,:;<>|'"\[\]\{\}`\~\!\%\^\*\(\)\-\+=\x10])"
// The same with "?", before and after code and preformatted blocks.
#define BLOCK_EDGE R"([\s\.,:;<>|'"\[\]\{\}`\~\!\?\%\^\*\(\)\-\+=\x10])"

struct Expressions {
    QRegularExpression domain{
        QStringLiteral(R"((?<![\w\$\-\_%=\.])(?:([a-zA-Z]+)://)?((?:[A-Za-z)" CYRILLIC_LABEL
                       R"(0-9\-\_]+\.){1,10}([A-Za-z)" CYRILLIC_RF R"(\-\d]{2,22})(\:\d+)?))"),
        kUnicode};
    QRegularExpression explicitDomain{
        QStringLiteral(R"((?<![\w\$\-\_%=\.])(?:([a-zA-Z]+)://)((?:[A-Za-z)" CYRILLIC_LABEL
                       R"(0-9\-\_]+\.){0,5}([A-Za-z)" CYRILLIC_RF R"(\-\d]{2,22})(\:\d+)?))"),
        kUnicode};
    QRegularExpression mailName{QStringLiteral(R"([a-zA-Z\-_\.0-9]{1,256}$)"), kAscii};
    QRegularExpression mailStart{QStringLiteral(R"(^[a-zA-Z\-_\.0-9]{1,256}\@)"), kAscii};
    QRegularExpression hashtag{QStringLiteral(R"(^#\S{1,100}\s)"), kUnicode};
    QRegularExpression mention{QStringLiteral(R"((^|)" ENTITY_BEFORE R"()@(\S+)((\s*)|$))"),
                               kUnicode};
    QRegularExpression botCommand{
        QStringLiteral(R"((^|)" ENTITY_BEFORE
                       R"()/[A-Za-z_0-9]{1,64}(@[A-Za-z_0-9]{5,32})?([\W]|$))"),
        kAscii};
    QRegularExpression pre{
        QStringLiteral(R"((^|)" BLOCK_EDGE R"()(````?)[\s\S]+?(````?)()" BLOCK_EDGE R"(|$))"),
        kUnicode};
    QRegularExpression code{
        QStringLiteral(R"((^|)" BLOCK_EDGE R"()(`)[^\n]+?(`)()" BLOCK_EDGE R"(|$))"), kUnicode};
};

const Expressions &expressions() {
    static const Expressions result;
    return result;
}

quint64 gSearchCount = 0;

// What the expressions search: the text with every lone surrogate half replaced by U+FFFD.
// The expressions find nothing at all in a text that is not valid UTF-16, so one stray
// half would hide every address of a message; the replacement keeps every offset. The
// text itself is kept for everything else, so a lone half still ends a link.
QString searchSubject(const QString &text) {
    QString result = text;
    const int size = text.size();
    for (int i = 0; i != size; ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            result[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return result;
}

// One expression searched over the whole subject (so that look-behinds see what lies
// before the start and "^" holds only at the subject's start). A match found from
// position p at q is also the first match from any position in (p, q], and "none from p"
// holds for every later position, so the expression is searched again only when the walk
// has passed q. The subject is valid UTF-16 (searchSubject), so it is not checked again
// on every search.
class Search {
public:
    Search(const QRegularExpression &expression, const QString &subject)
        : _expression(expression), _subject(subject) {}

    const QRegularExpressionMatch &from(int position) {
        const bool valid = _searched && position >= _from &&
                           (!_match.hasMatch() || _match.capturedStart() >= position);
        if (!valid) {
            ++gSearchCount;
            _match = QRegularExpressionMatch();
            // A search never starts inside a surrogate pair; no walk position lies there.
            if (position > 0 && position < _subject.size() &&
                _subject.at(position).isLowSurrogate()) {
                ++position;
            }
            if (position <= _subject.size()) {
                _match = _expression.match(_subject, position, QRegularExpression::NormalMatch,
                                           QRegularExpression::DontCheckSubjectStringMatchOption);
            }
            _from = position;
            _searched = true;
        }
        return _match;
    }

private:
    const QRegularExpression &_expression;
    const QString &_subject;
    QRegularExpressionMatch _match;
    int _from = 0;
    bool _searched = false;
};

// Finds the in-text commands that candidates may lie in. Markers are visited in text
// order, once each.
class Commands {
public:
    Commands(const QString &text, bool rich)
        : _text(text), _marker(rich ? 0 : text.size()), _rich(rich) {}

    // Looks for the next marker once the walk has reached the one known.
    void update(int position) {
        if (_rich && _marker <= position) _marker = nextMarker(position);
    }

    // When `position` lies inside a well-formed command after the known marker, the end
    // of that command; otherwise -1. Every command met before `position` is checked, not
    // only the first, so that a command after a shorter one still covers what it holds.
    int covering(int position) {
        if (!_rich) return -1;
        const QChar *begin = _text.constData();
        const QChar *end = begin + _text.size();
        while (_marker < position) {
            const int after = int(textSkipCommand(begin + _marker, end, true) - begin);
            if (after > _marker) {
                if (position < after) {
                    _marker = after;
                    return after;
                }
                _marker = nextMarker(after);
            } else {
                _marker = nextMarker(_marker + 1);
            }
        }
        return -1;
    }

private:
    int nextMarker(int from) const {
        const int found = _text.indexOf(QChar(TextCommand), from);
        return found < 0 ? _text.size() : found;
    }

    const QString &_text;
    int _marker;
    bool _rich;
};

struct Candidate {
    int start = INT_MAX;
    int end = INT_MAX;

    bool found() const { return start != INT_MAX; }
};

// Stage one: code spans and preformatted blocks. Writes the text without fences (and with
// preformatted blocks on lines of their own) into `text` when anything was found.
QList<EntityInText> findBlocks(QString &text, bool rich) {
    QList<EntityInText> result;
    const QString source = text;
    const QString subject = searchSubject(source);
    const QChar *s = source.constData();
    const int length = source.size();
    QString rebuilt;
    bool reserved = false;
    int copied = 0, position = 0;
    Search pre(expressions().pre, subject), code(expressions().code, subject);
    Commands commands(source, rich);
    while (position < length) {
        commands.update(position);
        const QRegularExpressionMatch &preMatch = pre.from(position);
        const QRegularExpressionMatch &codeMatch = code.from(position);
        if (!preMatch.hasMatch() && !codeMatch.hasMatch()) break;

        auto bounds = [](const QRegularExpressionMatch &match) {
            Candidate result;
            if (!match.hasMatch()) return result;
            result.start = match.capturedEnd(1); // after the character before the fence
            result.end = match.capturedStart(4); // before the character after it
            return result;
        };
        const Candidate preBlock = bounds(preMatch), codeBlock = bounds(codeMatch);
        const bool isPre = preBlock.start <= codeBlock.start;
        const QRegularExpressionMatch &match = isPre ? preMatch : codeMatch;
        int blockStart = isPre ? preBlock.start : codeBlock.start;
        int blockEnd = isPre ? preBlock.end : codeBlock.end;
        int innerStart = blockStart + match.capturedLength(2);
        int innerEnd = blockEnd - match.capturedLength(3);

        const int skipTo = commands.covering(blockStart);
        if (skipTo >= 0) {
            position = skipTo;
            continue;
        }
        if (!reserved) {
            rebuilt.reserve(length);
            reserved = true;
        }

        bool newlineBefore = false, newlineAfter = false;
        if (isPre) {
            while (blockStart > copied && chIsSpace(s[blockStart - 1], rich) &&
                   !chIsNewline(s[blockStart - 1])) {
                --blockStart;
            }
            newlineBefore = blockStart > 0 && !chIsNewline(s[blockStart - 1]);
            for (int i = innerStart; i < innerEnd; ++i) {
                if (chIsNewline(s[i])) {
                    innerStart = i + 1;
                    break;
                }
                if (!chIsSpace(s[i])) break;
            }
            for (int i = innerEnd; i > innerStart; --i) {
                if (chIsNewline(s[i - 1])) {
                    innerEnd = i - 1;
                    break;
                }
                if (!chIsSpace(s[i - 1])) break;
            }
            while (blockEnd < length && chIsSpace(s[blockEnd], rich) && !chIsNewline(s[blockEnd])) {
                ++blockEnd;
            }
            newlineAfter = blockEnd < length && !chIsNewline(s[blockEnd]);
        }

        if (blockStart > copied) rebuilt.append(s + copied, blockStart - copied);
        if (newlineBefore) rebuilt.append(QLatin1Char('\n'));
        result.push_back(EntityInText(isPre ? EntityInTextPre : EntityInTextCode, rebuilt.size(),
                                      innerEnd - innerStart));
        rebuilt.append(s + innerStart, innerEnd - innerStart);
        if (newlineAfter) rebuilt.append(QLatin1Char('\n'));
        position = copied = blockEnd;
    }
    if (!rebuilt.isEmpty()) {
        rebuilt.append(s + copied, length - copied);
        text = rebuilt;
    }
    return result;
}

bool isOpeningBracket(QChar ch) {
    return ch == QLatin1Char('(') || ch == QLatin1Char('[') || ch == QLatin1Char('{') ||
           ch == QLatin1Char('<');
}

bool isClosingBracket(QChar ch) {
    return ch == QLatin1Char(')') || ch == QLatin1Char(']') || ch == QLatin1Char('}') ||
           ch == QLatin1Char('>');
}

bool bracketsMatch(QChar opening, QChar closing) {
    switch (closing.unicode()) {
    case ')': return opening == QLatin1Char('(');
    case ']': return opening == QLatin1Char('[');
    case '}': return opening == QLatin1Char('{');
    case '>': return opening == QLatin1Char('<');
    }
    return false;
}

// Where a web address that leaves its host at `from` ends: at a link end, before trailing
// punctuation, and before a closing bracket that has no opening one of its kind.
int webAddressEnd(const QString &text, int from) {
    const int length = text.size();
    QVector<int> openings; // positions of the open brackets
    int p = from;
    for (; p < length; ++p) {
        QChar ch = text.at(p);
        if (chIsLinkEnd(ch)) break;
        if (chIsAlmostLinkEnd(ch)) {
            int after = p + 1;
            while (after < length && chIsAlmostLinkEnd(text.at(after))) ++after;
            if (after == length || chIsLinkEnd(text.at(after))) break;
            p = after;
            ch = text.at(p);
        }
        if (isOpeningBracket(ch)) {
            openings.push_back(p);
        } else if (isClosingBracket(ch)) {
            if (openings.isEmpty()) break;
            const int opening = openings.takeLast();
            if (!bracketsMatch(text.at(opening), ch)) {
                p = opening;
                break;
            }
        }
    }
    return p;
}

// Whether a web address whose host ends at `from` goes on past it: decided by the first
// character (and a run of trailing punctuation there), exactly as webAddressEnd would.
bool addressRunsOn(const QString &text, int from) {
    const int length = text.size();
    if (from >= length) return false;
    const QChar ch = text.at(from);
    if (chIsLinkEnd(ch) || isClosingBracket(ch)) return false;
    if (chIsAlmostLinkEnd(ch)) {
        int after = from + 1;
        while (after < length && chIsAlmostLinkEnd(text.at(after))) ++after;
        return after < length && !chIsLinkEnd(text.at(after));
    }
    return true;
}

// The start of the e-mail local part that ends just before the "@" at `at`, looking no
// further back than `floor`; -1 when there is none. Only the last 256 characters can
// belong to it, so only they are searched, and the local part must reach the "@" itself
// ("$" would also stop before a line break there).
int mailNameStart(const QString &subject, int floor, int at) {
    int from = qMax(floor, at - 256);
    if (from < at && subject.at(from).isLowSurrogate()) ++from; // not half a pair
    const QString piece = subject.mid(from, at - from);
    ++gSearchCount;
    const QRegularExpressionMatch match = expressions().mailName.match(piece);
    if (!match.hasMatch() || match.capturedEnd() != piece.size()) return -1;
    return from + match.capturedStart();
}

} // namespace

QList<EntityInText> textParseEntities(QString &text, int flags, bool rich) {
    QList<EntityInText> blocks;
    if (flags & TextParseMono) blocks = findBlocks(text, rich);

    initLinkSets();
    const Expressions &re = expressions();
    const QSet<int> &protocols = validProtocols();
    const QSet<int> &topDomains = validTopDomains();
    const int length = text.size();
    const bool withHashtags = flags & TextParseHashtags;
    const bool withMentions = flags & TextParseMentions;
    const bool withBotCommands = flags & TextParseBotCommands;

    QList<EntityInText> result;
    int blockIndex = 0, blocksEnd = 0;
    int resume = 0, position = 0, mentionFloor = 0;
    const QString subject = searchSubject(text);
    Search domain(re.domain, subject), explicitDomain(re.explicitDomain, subject);
    Search hashtag(re.hashtag, subject), mention(re.mention, subject);
    Search botCommand(re.botCommand, subject);
    Commands commands(text, rich);
    const QRegularExpressionMatch none;

    // Adds the entity unless it begins inside a block; an entity that would reach into a
    // later block ends where the block begins, so that the list never overlaps.
    auto add = [&](EntityInTextType type, int start, int end) {
        while (blockIndex < blocks.size() && blocks.at(blockIndex).offset <= start) {
            const EntityInText &block = blocks.at(blockIndex++);
            blocksEnd = qMax(blocksEnd, block.offset + block.length);
            result.push_back(block);
        }
        if (start >= blocksEnd) {
            const int kept =
                (blockIndex < blocks.size()) ? qMin(end, blocks.at(blockIndex).offset) : end;
            result.push_back(EntityInText(type, start, kept - start));
            end = kept;
        }
        resume = position = end;
    };

    while (resume < length) {
        commands.update(resume);
        const QRegularExpressionMatch &domainMatch = domain.from(position);
        const QRegularExpressionMatch &explicitMatch = explicitDomain.from(position);
        const QRegularExpressionMatch &hashtagMatch = withHashtags ? hashtag.from(position) : none;
        const QRegularExpressionMatch &botMatch =
            withBotCommands ? botCommand.from(position) : none;

        Candidate mentionFound;
        if (withMentions) {
            const QRegularExpressionMatch *match = &mention.from(qMax(mentionFloor, position));
            while (match->hasMatch()) {
                const int start = match->capturedEnd(1); // after the character before "@"
                const int end = match->capturedEnd(2);
                if (text.at(start + 1).isLetter() && text.at(end - 1).isLetterOrNumber()) {
                    mentionFound = {start, end};
                    break;
                }
                mentionFloor = end;
                match = &mention.from(qMax(mentionFloor, position));
            }
        }
        Candidate hashtagFound;
        if (hashtagMatch.hasMatch()) {
            hashtagFound = {hashtagMatch.capturedStart(), hashtagMatch.capturedEnd() - 1};
        }
        Candidate botFound;
        if (botMatch.hasMatch()) {
            // The character after the command may be a surrogate pair: the command ends
            // where it starts, never between its halves.
            botFound = {botMatch.capturedEnd(1), botMatch.capturedStart(3)};
        }
        const QRegularExpressionMatch &address =
            (explicitMatch.hasMatch() &&
             (!domainMatch.hasMatch() ||
              explicitMatch.capturedStart() < domainMatch.capturedStart()))
                ? explicitMatch
                : domainMatch;
        Candidate addressFound;
        if (address.hasMatch()) addressFound = {address.capturedStart(), address.capturedEnd()};

        if (!mentionFound.found() && !hashtagFound.found() && !botFound.found() &&
            !addressFound.found()) {
            break;
        }

        EntityInTextType type = EntityInTextUrl;
        Candidate chosen = addressFound;
        if (mentionFound.start < hashtagFound.start && mentionFound.start < addressFound.start &&
            mentionFound.start < botFound.start) {
            type = EntityInTextMention;
            chosen = mentionFound;
        } else if (hashtagFound.start < addressFound.start && hashtagFound.start < botFound.start) {
            type = EntityInTextHashtag;
            chosen = hashtagFound;
        } else if (botFound.start < addressFound.start) {
            type = EntityInTextBotCommand;
            chosen = botFound;
        }

        const int skipTo = commands.covering(chosen.start);
        if (skipTo >= 0) {
            resume = position = skipTo;
            continue;
        }
        if (type != EntityInTextUrl) {
            add(type, chosen.start, chosen.end);
            continue;
        }

        const QString protocol = address.captured(1).toLower();
        const bool protocolValid = protocol.isEmpty() || protocols.contains(linkSetKey(protocol));
        const bool topDomainValid =
            !protocol.isEmpty() || topDomains.contains(linkSetKey(address.captured(3).toLower()));
        if (protocol.isEmpty() && chosen.start >= resume + 2 &&
            text.at(chosen.start - 1) == QLatin1Char('@')) {
            const int mailStart = mailNameStart(subject, resume, chosen.start - 1);
            if (mailStart >= 0) {
                add(EntityInTextEmail, mailStart, chosen.end);
                continue;
            }
        }
        if (!protocolValid || !topDomainValid) {
            position = chosen.end;
            continue;
        }
        // A host glued to anything but a path or a query is no address. That is known from
        // the character after the host, so a refused address is never scanned to its end.
        const QChar next = (chosen.end < length) ? text.at(chosen.end) : QChar();
        if (next == QLatin1Char('/') || next == QLatin1Char('?')) {
            add(EntityInTextUrl, chosen.start, webAddressEnd(text, chosen.end));
        } else if (!addressRunsOn(text, chosen.end)) {
            add(EntityInTextUrl, chosen.start, chosen.end);
        } else {
            position = chosen.end;
        }
    }
    while (blockIndex < blocks.size()) result.push_back(blocks.at(blockIndex++));
    return result;
}

int textLinkEnd(const QString &text, int from) { return webAddressEnd(text, from); }

const QRegularExpression &reDomain() { return expressions().domain; }
const QRegularExpression &reMailName() { return expressions().mailName; }
const QRegularExpression &reMailStart() { return expressions().mailStart; }
const QRegularExpression &reHashtag() { return expressions().hashtag; }
const QRegularExpression &reBotCommand() { return expressions().botCommand; }

quint64 textEntitySearchCount() { return gSearchCount; }
