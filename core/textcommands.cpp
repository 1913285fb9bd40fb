#include "core/textcommands.h"

const QChar *textSkipCommand(const QChar *from, const QChar *end, bool allowUrl) {
    // Positions are counted as offsets from `from`, so that an argument count read from
    // the text never forms a pointer past `end`.
    const qptrdiff size = end - from;
    if (size < 3 || from[0].unicode() != TextCommand) return from;
    qptrdiff p = 2;
    switch (from[1].unicode()) {
    case TextCommandLinkByIndex:
        if (from[p].unicode() > TextCommandMaxLinkIndex) return from;
        p += 1;
        break;
    case TextCommandLinkByUrl: {
        const int length = from[p].unicode();
        if (length >= TextCommandUrlLengthLimit || !allowUrl) return from;
        p += length + 1;
    } break;
    case TextCommandColorOn:
        if (size <= 6) return from;
        for (int i = 0; i != 4; ++i) {
            if (from[p + i].unicode() >= 0x100) return from;
        }
        p += 4;
        break;
    case TextCommandSkipBlock: p += 2; break;
    case TextCommandTagSlot: p += 1; break;
    default: break;
    }
    return (p < size && from[p].unicode() == TextCommand) ? from + p + 1 : from;
}

namespace {

QString command(std::initializer_list<ushort> units) {
    QString result;
    result.reserve(int(units.size()) + 2);
    result.append(QChar(TextCommand));
    for (const ushort unit : units) result.append(QChar(unit));
    result.append(QChar(TextCommand));
    return result;
}

} // namespace

QString textcmdSkipBlock(ushort width, ushort height) {
    return command({TextCommandSkipBlock, width, height});
}

QString textcmdStartLink(ushort index) { return command({TextCommandLinkByIndex, index}); }

QString textcmdStartLink(const QString &url) {
    if (url.size() >= TextCommandUrlLengthLimit) return QString();
    QString result;
    result.reserve(url.size() + 4);
    result.append(QChar(TextCommand));
    result.append(QChar(ushort(TextCommandLinkByUrl)));
    result.append(QChar(ushort(url.size())));
    result.append(url);
    result.append(QChar(TextCommand));
    return result;
}

QString textcmdStopLink() { return textcmdStartLink(ushort(0)); }

QString textcmdLink(ushort index, const QString &text) {
    return textcmdStartLink(index) + text + textcmdStopLink();
}

QString textcmdLink(const QString &url, const QString &text) {
    return textcmdStartLink(url) + text + textcmdStopLink();
}

QString textcmdStartColor(uchar red, uchar green, uchar blue, uchar alpha) {
    return command({TextCommandColorOn, red, green, blue, alpha});
}

QString textcmdStopColor() { return command({TextCommandColorOff}); }

QString textOneLine(const QString &text, bool trim, bool rich) {
    Q_UNUSED(rich); // the marker is trimmed from the ends in every case
    int from = 0, till = text.size();
    if (trim) {
        while (from < till && chIsTrimmed(text.at(from))) ++from;
        while (till > from && chIsTrimmed(text.at(till - 1))) --till;
    }
    QString result = text.mid(from, till - from);
    for (QChar &ch : result) {
        if (chIsNewline(ch)) ch = QLatin1Char(' ');
    }
    return result;
}

QString textClean(const QString &text) {
    QString result = text;
    result.replace(QChar(TextCommand), QLatin1Char(' '));
    return result;
}

QString textRichPrepare(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() == TextCommand) {
            result.append(QLatin1Char(' '));
            continue;
        }
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('[')) result.append(QLatin1Char('\\'));
        result.append(ch);
    }
    return result;
}
