#include "app/apputils.h"

#include "core/settings.h"
#include "ui/text/text.h"

#include <QBuffer>
#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTextStream>

namespace App {
namespace {

const QString &ellipsis() {
    static const QString dots = QStringLiteral("...");
    return dots;
}

QMutex uidsMutex;
QMap<QString, qint64> uidsToStore;
QStringList uidListToStore;

class Measure {
public:
    Measure(int maxWidth, const style::Font &font) : _maxWidth(maxWidth), _font(font) {}
    bool fits(const QString &text) const { return stringWidthByFont(text, _font) <= _maxWidth; }
    // The common start of the eliders: true with the result in out when it is decided.
    bool decided(const QString &text, QString &out) const {
        if (text.isEmpty() || fits(text)) {
            out = text;
            return true;
        }
        if (stringWidthByFont(ellipsis(), _font) >= _maxWidth) {
            out = QString();
            return true;
        }
        return false;
    }

private:
    int _maxWidth;
    const style::Font &_font;
};

// text.mid() where a position at or below 0 stands for the whole text.
QString from(const QString &text, int position) { return text.mid(qMax(position, 0)); }

} // namespace

int stringWidthByFont(const QString &text, const style::Font &font) {
    Text layout(0x7fffff);
    layout.setText(font, text, _defaultOptions);
    return layout.maxWidth();
}

QString clipsStringToWidth(QString text, int maxWidth, const style::Font &font) {
    const Measure measure(maxWidth, font);
    QString out;
    if (measure.decided(text, out)) return out;
    for (int n = 0; n < text.size(); ++n) {
        const QString candidate = ellipsis() + text.mid(n);
        if (measure.fits(candidate)) return candidate;
    }
    return QString();
}

QString clipsStringToWidthTail(QString text, int maxWidth, const style::Font &font) {
    const Measure measure(maxWidth, font);
    QString out;
    if (measure.decided(text, out)) return out;
    for (int k = text.size() - 1; k >= 0; --k) {
        const QString candidate = text.left(k) + ellipsis();
        if (measure.fits(candidate)) return candidate;
    }
    return QString();
}

QString clipsStringToWidthWithEndIndex(QString text, int maxWidth, const style::Font &font,
                                       int endIndex) {
    const Measure measure(maxWidth, font);
    QString out;
    if (measure.decided(text, out)) return out;
    const int length = text.size();
    // The characters after endIndex; an index outside the text leaves the whole text as tail.
    const int tailLength = length - endIndex - 1;
    const QString tail = (tailLength < 0 || tailLength >= length) ? text : text.right(tailLength);
    if (!measure.fits(tail)) {
        for (int i = endIndex + 1; i < length; ++i) {
            const QString candidate = text.left(2) + ellipsis() + from(text, i);
            if (measure.fits(candidate)) return candidate;
        }
    } else {
        for (int b = endIndex; b >= 0; --b) {
            const QString candidate = text.left(b) + ellipsis() + tail;
            if (measure.fits(candidate)) return candidate;
        }
    }
    for (int i = endIndex + 1; i < length; ++i) {
        const QString candidate = ellipsis() + from(text, i);
        if (measure.fits(candidate)) return candidate;
    }
    return QString();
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
