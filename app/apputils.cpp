#include "app/apputils.h"

#include "core/settings.h"
#include "ui/text/text.h"
#include "ui/text/textadvances.h"

#include <QBuffer>
#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace App {
namespace {

const QString &ellipsis() {
    static const QString dots = QStringLiteral("...");
    return dots;
}

QMutex uidsMutex;
QMap<QString, qint64> uidsToStore;
QStringList uidListToStore;

// The ellipsis as the engine measures it, kept for the last face asked.
int engineEllipsisWidth(const style::Font &font) {
    static QFont face;
    static int width = -1;
    if (width < 0 || !(face == font->qfont)) {
        width = stringWidthByFont(ellipsis(), font);
        face = font->qfont;
    }
    return width;
}

// The widths the eliders compare, from one shaping pass over the text: the width of a part of
// the text is the sum of its clusters' advances, so that every candidate of an elider (parts of
// the text around the ellipsis) is measured without laying it out. No candidate cuts a
// grapheme: a surrogate pair stays whole, a combining mark stays with its base.
class Advances {
public:
    Advances(const QString &text, const style::Font &font)
        : _prefix(textAdvances(font->qfont, text)), _ellipsis(engineEllipsisWidth(font)) {}
    // The width of the characters [from, to) (positions clamped to the text).
    qreal part(int from, int to) const {
        const int size = int(_prefix.size()) - 1;
        from = qBound(0, from, size);
        to = qBound(0, to, size);
        return (from < to) ? _prefix[size_t(to)] - _prefix[size_t(from)] : 0.;
    }
    qreal ellipsisWidth() const { return _ellipsis; }

private:
    std::vector<qreal> _prefix; // the width of the text before each position
    qreal _ellipsis;
};

// Whether a cut at position i of the text leaves every grapheme whole.
bool wholeAt(const QString &text, int i) {
    if (i <= 0 || i >= text.size()) return true;
    const QChar next = text.at(i);
    if (next.isLowSurrogate() && text.at(i - 1).isHighSurrogate()) return false;
    return !next.isMark();
}

class Elider {
public:
    Elider(const QString &text, int maxWidth, const style::Font &font)
        : _text(text), _maxWidth(maxWidth), _font(font), _advances(text, font) {}

    bool fits(qreal width) const { return width <= _maxWidth; }
    // Whether a part of the text fits, its summed advances given: the engine decides where
    // they come within kMargin of the width.
    bool textFits(const QString &part, qreal width) const {
        if (width <= _maxWidth - kMargin) return true;
        if (width > _maxWidth + kMargin) return false;
        return stringWidthByFont(part, _font) <= _maxWidth;
    }
    // The common start of the eliders: true with the result in out when it is decided.
    bool decided(QString &out) const {
        if (_text.isEmpty() || textFits(_text, _advances.part(0, _text.size()))) {
            out = _text;
            return true;
        }
        if (engineEllipsisWidth(_font) >= _maxWidth) {
            out = QString();
            return true;
        }
        return false;
    }
    const Advances &advances() const { return _advances; }

    // The first of count candidates that fits, as a scan from candidate 0 on with the engine's
    // measure would find it, or -1. Candidates are ordered from the longest to the shortest,
    // so their widths only shrink: a binary search over the summed advances finds the first
    // that fits by them. The engine measures a candidate a little otherwise (kerning around
    // the ellipsis, a last glyph's overhang), so where the sums come within kMargin of the
    // width the engine decides, walking to the first candidate that fits by its measure. cut(k)
    // is the position at which candidate k cuts the text; one that would cut a grapheme is
    // passed over.
    template <typename Width, typename Candidate, typename Cut>
    int firstFitting(int count, Width width, Candidate candidate, Cut cut) const {
        int low = 0, high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (fits(width(middle))) high = middle;
            else low = middle + 1;
        }
        const auto whole = [&](int k) { return wholeAt(_text, cut(k)); };
        const auto engineFits = [&](int k) {
            return stringWidthByFont(candidate(k), _font) <= _maxWidth;
        };
        int k = low;
        while (k < count && (!whole(k) || (width(k) > _maxWidth - kMargin && !engineFits(k)))) {
            ++k;
        }
        // Longer candidates that the engine measures narrower than their sums (those from low
        // on were looked at).
        for (int longer = low - 1; longer >= 0 && width(longer) <= _maxWidth + kMargin; --longer) {
            if (!whole(longer)) continue;
            if (!engineFits(longer)) break;
            k = longer;
        }
        return (k < count) ? k : -1;
    }

private:
    static constexpr qreal kMargin = 3.;

    const QString &_text;
    int _maxWidth;
    const style::Font &_font;
    Advances _advances;
};

} // namespace

int stringWidthByFont(const QString &text, const style::Font &font) {
    Text layout(0x7fffff);
    layout.setText(font, text, _defaultOptions);
    return layout.maxWidth();
}

QString clipsStringToWidth(QString text, int maxWidth, const style::Font &font) {
    const Elider elider(text, maxWidth, font);
    QString out;
    if (elider.decided(out)) return out;
    const Advances &advances = elider.advances();
    const int length = text.size();
    const auto candidate = [&](int n) -> QString { return ellipsis() + text.mid(n); };
    const int n = elider.firstFitting(
        length, [&](int n) { return advances.ellipsisWidth() + advances.part(n, length); },
        candidate, [](int n) { return n; });
    return (n < 0) ? QString() : candidate(n);
}

QString clipsStringToWidthTail(QString text, int maxWidth, const style::Font &font) {
    const Elider elider(text, maxWidth, font);
    QString out;
    if (elider.decided(out)) return out;
    const Advances &advances = elider.advances();
    const int length = text.size();
    // Candidate j keeps the first length - 1 - j characters.
    const auto candidate = [&](int j) -> QString { return text.left(length - 1 - j) + ellipsis(); };
    const int j = elider.firstFitting(
        length, [&](int j) { return advances.part(0, length - 1 - j) + advances.ellipsisWidth(); },
        candidate, [&](int j) { return length - 1 - j; });
    return (j < 0) ? QString() : candidate(j);
}

QString clipsStringToWidthWithEndIndex(QString text, int maxWidth, const style::Font &font,
                                       int endIndex) {
    const Elider elider(text, maxWidth, font);
    QString out;
    if (elider.decided(out)) return out;
    const Advances &advances = elider.advances();
    const int length = text.size();
    // The characters after endIndex; an index outside the text leaves the whole text as tail.
    const bool wholeTail = (endIndex < 0 || endIndex >= length);
    const int tailFrom = wholeTail ? 0 : endIndex + 1;
    const QString tail = text.mid(tailFrom);
    // Positions first + j up to length - 1 in the first and the last search. Positions at or
    // below 0 hold the whole text and more, which never fits: the searches start at 0.
    const int first = (endIndex < 0) ? 0 : (endIndex >= length) ? length : endIndex + 1;
    const int count = length - first;
    const auto from = [&](int j) { return first + j; };
    // The whole text does not fit; an empty tail does.
    if (wholeTail || !(tail.isEmpty() || elider.textFits(tail, advances.part(tailFrom, length)))) {
        // The tail alone is too wide: the first two characters, the ellipsis, the end.
        const int keep = wholeAt(text, 2) ? 2 : 1;
        const auto candidate = [&](int j) -> QString {
            return text.left(keep) + ellipsis() + text.mid(first + j);
        };
        const int j = elider.firstFitting(
            count,
            [&](int j) {
                return advances.part(0, keep) + advances.ellipsisWidth() +
                       advances.part(first + j, length);
            },
            candidate, from);
        if (j >= 0) return candidate(j);
    } else {
        // Keeps b = endIndex - j characters before the ellipsis and the whole tail.
        const auto candidate = [&](int j) -> QString {
            return text.left(endIndex - j) + ellipsis() + tail;
        };
        const int j = elider.firstFitting(
            endIndex + 1,
            [&](int j) {
                return advances.part(0, endIndex - j) + advances.ellipsisWidth() +
                       advances.part(tailFrom, length);
            },
            candidate, [&](int j) { return endIndex - j; });
        if (j >= 0) return candidate(j);
    }
    const auto candidate = [&](int j) -> QString { return ellipsis() + text.mid(first + j); };
    const int j = elider.firstFitting(
        count, [&](int j) { return advances.ellipsisWidth() + advances.part(first + j, length); },
        candidate, from);
    return (j < 0) ? QString() : candidate(j);
}

bool checkPasswordValid(QString password) {
    for (const QChar c : password) {
        if (c.unicode() < 33 || c.unicode() > 127) return false;
    }
    return true;
}

bool checkPasswordFormate(QString password) {
    bool digit = false, letter = false;
    for (const QChar c : password) {
        const ushort u = c.unicode();
        digit = digit || (u >= '0' && u <= '9');
        letter = letter || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }
    return digit && letter;
}

bool checkOrvoIDValid(QString id) {
    for (const QChar c : id) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) {
            return false;
        }
    }
    return true;
}

bool isNumberOnly(QString text) {
    if (text.isEmpty()) return false;
    // Every character counts: a NUL inside must not end the test early.
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    }
    return true;
}

QString toHexBase64(QString text) { return QString::fromLatin1(text.toUtf8().toBase64().toHex()); }

std::string QStringToCString(const QString &text) { return text.toUtf8().toStdString(); }

QString correctCSVString(const QString &text) {
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@')) {
            cell.prepend(QLatin1Char('\''));
        }
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

bool writeCSVFile(const QString &path, const QList<QStringList> &rows, QString *error,
                  const std::function<bool()> &cancelled) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    for (const QStringList &row : rows) {
        if (cancelled && cancelled()) {
            if (error) error->clear();
            file.cancelWriting();
            return false;
        }
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row) cells.append(correctCSVString(cell));
        const QByteArray line = (cells.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
        if (file.write(line) != line.size()) {
            if (error) *error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray domElementToByte(const QDomElement &element) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    element.save(stream, 0, QDomNode::EncodingFromTextStream);
    stream.flush();
    buffer.close();
    return bytes;
}

void pushUidToStoreOrvoCloud(QString uid, qint64 category) {
    QMutexLocker lock(&uidsMutex);
    uidsToStore.insert(uid, category);
    uidListToStore.append(uid);
}

qint64 cateogryOfUidToStoreOrvoCloud(QString uid, bool remove) {
    QMutexLocker lock(&uidsMutex);
    const auto i = uidsToStore.constFind(uid);
    if (i == uidsToStore.cend()) return -1;
    const qint64 category = i.value();
    if (remove) {
        uidsToStore.remove(uid);
        uidListToStore.removeAll(uid);
    }
    return category;
}

QString lastUidToStoreOrvoCloud() {
    QMutexLocker lock(&uidsMutex);
    while (!uidListToStore.isEmpty()) {
        const QString head = uidListToStore.front();
        if (validString(head) && uidsToStore.contains(head)) return head;
        uidListToStore.removeAll(head);
    }
    return QString();
}

void removeUidToStoreOrvoCloud(QString uid) {
    QMutexLocker lock(&uidsMutex);
    uidsToStore.remove(uid);
    uidListToStore.removeAll(uid);
}

} // namespace App
