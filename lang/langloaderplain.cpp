#include "lang/langloaderplain.h"

#include "core/settings.h"
#include "lang/exception.h"

#include <QFile>
#include <QTextCodec>

namespace {

constexpr char kCommand = 0x10;
constexpr char kTagCode = 0x20;

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QByteArray readName(const char *&from, const char *end) {
    const char *start = from;
    while (from < end && isNameByte(*from)) ++from;
    return QByteArray(start, int(from - start));
}

// False when the end is reached.
bool skipWhitespaces(const char *&from, const char *end) {
    while (from < end && (*from == ' ' || *from == '\t' || *from == '\r' || *from == '\n')) {
        ++from;
    }
    return from < end;
}

// Skips one comment when one starts here. False when the comment is not closed or runs to
// the very end of the content.
bool skipComment(const char *&from, const char *end) {
    if (end - from < 2 || from[0] != '/') return true;
    if (from[1] == '/') {
        from += 2;
        while (from < end && *from != '\n' && *from != '\r') ++from;
        return from < end;
    }
    if (from[1] == '*') {
        for (const char *p = from + 2; end - p >= 2; ++p) {
            if (p[0] == '*' && p[1] == '/') {
                from = p + 2;
                return from < end;
            }
        }
        from = end;
        return false;
    }
    return true;
}

// False when only junk is left. Throws on a comment that reaches the end.
bool skipJunk(const char *&from, const char *end) {
    const char *start = nullptr;
    do {
        start = from;
        if (!skipWhitespaces(from, end)) return false;
        if (!skipComment(from, end)) throw Exception(QStringLiteral("Unexpected end of comment!"));
    } while (start != from);
    return true;
}

QString fromName(const QByteArray &name) { return QString::fromLatin1(name); }

void appendMarker(QByteArray &to, ushort tag) {
    to.append(kCommand);
    to.append(kTagCode);
    to.append(char(kTagCode + tag));
    to.append(kCommand);
}

} // namespace

LangLoaderPlain::LangLoaderPlain(const QString &file, const LangLoaderRequest &request,
                                 const QString &cover)
    : _file(file), _cover(cover), _request(request), _readAll(request.contains(lngkeys_cnt)) {
    if (!loadFile(_file, false)) return;
    if (validString(_cover)) (void)loadFile(_cover, true);
}

bool LangLoaderPlain::loadFile(const QString &path, bool cover) {
    const QString what = cover ? QStringLiteral("cover file") : QStringLiteral("file");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("Could not open input %1!").arg(what));
        return false;
    }
    if (f.size() > kMaxFileSize) {
        error(QStringLiteral("Too big %1: %2").arg(what).arg(f.size()));
        return false;
    }
    const QByteArray data = f.read(kMaxFileSize + 1);
    if (data.size() < 3) {
        error(QStringLiteral("Bad lang input %1: %2").arg(what, path));
        return false;
    }

    const uchar b0 = uchar(data[0]), b1 = uchar(data[1]);
    QByteArray content;
    const char *codecName = nullptr;
    int skip = 0;
    if (b0 == 0xFF && b1 == 0xFE) {
        codecName = "UTF-16LE";
        skip = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        codecName = "UTF-16BE";
        skip = 2;
    } else if (b1 == 0x00) {
        codecName = "UTF-16LE";
    } else if (b0 == 0x00) {
        codecName = "UTF-16BE";
    }
    if (codecName) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = QTextCodec::codecForName(codecName)->toUnicode(
            data.constData() + skip, data.size() - skip, &state);
        if (state.remainingChars != 0 || state.invalidChars != 0) {
            error(QStringLiteral("Could not decode UTF-16 input %1: %2").arg(what, path));
            return false;
        }
        content = text.toUtf8();
    } else {
        content = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    }

    try {
        const char *from = content.constData();
        const char *end = from + content.size();
        while (readKeyValue(from, end)) {}
    } catch (const Exception &e) {
        error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool LangLoaderPlain::readKeyValue(const char *&from, const char *end) {
    if (!skipJunk(from, end)) return false;

    if (*from != '"') throw Exception(QStringLiteral("Expected quote before key name!"));
    ++from;
    const QByteArray varName = readName(from, end);
    const QString name = fromName(varName);
    if (from == end || *from != '"') {
        throw Exception(QStringLiteral("Expected quote after key name '%1'!").arg(name));
    }
    ++from;

    const auto endOfFile = [&] {
        return Exception(QStringLiteral("Unexpected end of file in key '%1'!").arg(name));
    };
    if (!skipJunk(from, end)) throw endOfFile();
    if (*from != '=') throw Exception(QStringLiteral("'=' expected in key '%1'!").arg(name));
    ++from;
    if (!skipJunk(from, end)) throw endOfFile();
    if (*from != '"') {
        throw Exception(QStringLiteral("Expected string after '=' in key '%1'!").arg(name));
    }
    ++from;

    const bool applying = _request.isEmpty();
    const LangKey key = keyIndex(varName);
    bool dropped = false;
    if (applying) {
        if (key == lngkeys_cnt) {
            warning(QStringLiteral("Unknown key '%1'!").arg(name));
            dropped = true;
        }
    } else if (key == lngkeys_cnt || (!_readAll && !_request.contains(key))) {
        dropped = true;
    }

    // The value: unchanged runs are copied as whole slices from `start`.
    QByteArray value;
    bool tagUsed[lngtags_cnt] = {};
    const char *start = from;
    while (from < end && *from != '"') {
        const char c = *from;
        if (c == '\n') {
            throw Exception(QStringLiteral("Unexpected end of string in key '%1'!").arg(name));
        } else if (c == '\\') {
            if (end - from < 2) throw endOfFile();
            const char n = from[1];
            if (n == '"' || n == '\\' || n == '{' || n == 'n') {
                value.append(start, int(from - start));
                value.append(n == 'n' ? '\n' : n);
                start = from + 2;
            }
            from += 2;
            continue;
        } else if (dropped) {
            ++from;
            continue;
        } else if (c == kCommand) {
            // The command character would let a file forge tag markers and link commands
            // that no tag check sees; no correct file holds one.
            warning(QStringLiteral("Command character in key '%1', not using value.").arg(name));
            dropped = true;
            ++from;
            continue;
        } else if (c != '{') {
            ++from;
            continue;
        }

        value.append(start, int(from - start));
        ++from;
        const QByteArray tagName = readName(from, end);
        const QString tagText = fromName(tagName);
        if (tagName.isEmpty()) {
            throw Exception(QStringLiteral("Expected tag name in key '%1'!").arg(name));
        }
        if (from == end || (*from != '}' && *from != ':')) {
            throw Exception(
                QStringLiteral("Expected '}' or ':' after tag name in key '%1'!").arg(name));
        }
        const ushort tag = tagIndex(tagName);
        if (tag == lngtags_cnt) {
            warning(QStringLiteral("Tag '%1' not found in key '%2', not using value.")
                        .arg(tagText, name));
            dropped = true;
            start = from;
            continue;
        }
        if (!tagReplaced(key, tag)) {
            warning(QStringLiteral("Unexpected tag '%1' in key '%2', not using value.")
                        .arg(tagText, name));
            dropped = true;
            start = from;
            continue;
        }
        if (tagUsed[tag]) {
            throw Exception(QStringLiteral("Tag '%1' double used in key '%2'!").arg(tagText, name));
        }
        tagUsed[tag] = true;
        appendMarker(value, tag);
        if (*from == '}') {
            start = ++from;
            continue;
        }

        // A counted tag: its forms go to the sub-keys as each one ends.
        ++from;
        const auto counted = [&](const char *text) {
            return Exception(QString::fromLatin1(text).arg(tagText, name));
        };
        QByteArray form;
        ushort index = 0;
        bool hashUsed = false;
        start = from;
        while (true) {
            if (from == end)
                throw counted("Unexpected end of file inside counted tag '%1' in '%2' key!");
            const char d = *from;
            if (d == '|' || d == '}') {
                form.append(start, int(from - start));
                if (index >= lngtags_max_counted_values) {
                    throw counted("Too many values inside counted tag '%1' in '%2' key!");
                }
                const LangKey subkey = subkeyIndex(key, tag, index);
                if (subkey == lngkeys_cnt) {
                    warning(QStringLiteral("Unexpected counted tag '%1' in key '%2', not using "
                                           "value.")
                                .arg(tagText, name));
                    dropped = true;
                    break;
                }
                if (applying) {
                    if (!feedKeyValue(subkey, QString::fromUtf8(form))) {
                        throw counted("Tag '%1' is not counted in key '%2'!");
                    }
                } else {
                    foundKeyValue(subkey);
                }
                ++index;
                form.clear();
                hashUsed = false;
                start = ++from;
                if (d == '}') break;
            } else if (d == '#') {
                form.append(start, int(from - start));
                if (hashUsed) {
                    throw counted(
                        "Replacement '#' double used inside counted tag '%1' in '%2' key!");
                }
                hashUsed = true;
                appendMarker(form, tag);
                start = ++from;
            } else if (d == '{') {
                throw counted("Unexpected tag inside counted tag '%1' in '%2' key!");
            } else if (d == '\n' || d == '"') {
                throw counted("Unexpected end of string inside counted tag '%1' in '%2' key!");
            } else if (d == kCommand) {
                warning(
                    QStringLiteral("Command character in key '%1', not using value.").arg(name));
                dropped = true;
                break;
            } else if (d == '\\') {
                if (end - from < 2) {
                    throw counted("Unexpected end of file inside counted tag '%1' in '%2' key!");
                }
                const char n = from[1];
                if (n == '"' || n == '\\' || n == '{' || n == '#' || n == 'n') {
                    form.append(start, int(from - start));
                    form.append(n == 'n' ? '\n' : n);
                    from += 2;
                    start = from;
                } else {
                    ++from; // the backslash stays; the next byte keeps its meaning
                }
            } else {
                ++from;
            }
        }
    }
    if (from == end) throw endOfFile();
    value.append(start, int(from - start));
    ++from;

    if (!skipJunk(from, end)) throw endOfFile();
    if (*from != ';') {
        throw Exception(QStringLiteral("';' expected after \"value\" in key '%1'!").arg(name));
    }
    ++from;
    skipJunk(from, end);

    if (!dropped) {
        if (applying) {
            if (!feedKeyValue(key, QString::fromUtf8(value))) {
                throw Exception(QStringLiteral("Could not write value in key '%1'!").arg(name));
            }
        } else {
            foundKeyValue(key);
            _result.insert(key, QString::fromUtf8(value));
        }
    }
    return true;
}
