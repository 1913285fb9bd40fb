#include "protocol/protobufLayer.h"

#include "core/logs.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>

#include <climits>
#include <memory>
#include <set>
#include <string>

namespace protobuf {

namespace {

QByteArray serialise(const google::protobuf::MessageLite *message) {
    if (!message) return QByteArray();
    // ByteSizeLong() also caches the sizes of every nested message, which the
    // cached-size writer below relies on.
    const size_t size = message->ByteSizeLong();
    if (size == 0 || size > size_t(INT_MAX)) return QByteArray();
    QByteArray bytes(int(size), '\0');
    message->SerializeWithCachedSizesToArray(reinterpret_cast<quint8 *>(bytes.data()));
    return bytes;
}

// The value of each character of the Base64 alphabet, 0xFF for every other byte.
struct Base64Values {
    unsigned char of[256];
    constexpr Base64Values() : of{} {
        for (int c = 0; c < 256; ++c) of[c] = 0xFF;
        for (int i = 0; i < 26; ++i) {
            of['A' + i] = (unsigned char)(i);
            of['a' + i] = (unsigned char)(26 + i);
        }
        for (int i = 0; i < 10; ++i) of['0' + i] = (unsigned char)(52 + i);
        of[int('+')] = 62;
        of[int('/')] = 63;
    }
};
constexpr Base64Values kBase64Values;

// Shows a hidden value by its size only.
class HiddenValuePrinter : public google::protobuf::TextFormat::FastFieldValuePrinter {
public:
    void PrintString(const std::string &value,
                     google::protobuf::TextFormat::BaseTextGenerator *generator) const override {
        hide(value, generator);
    }
    void PrintBytes(const std::string &value,
                    google::protobuf::TextFormat::BaseTextGenerator *generator) const override {
        hide(value, generator);
    }

private:
    static void hide(const std::string &value,
                     google::protobuf::TextFormat::BaseTextGenerator *generator) {
        generator->PrintString("<" + std::to_string(value.size()) + " bytes hidden>");
    }
};

// Text fields that hold secrets rather than descriptions.
bool isSecretText(const google::protobuf::FieldDescriptor *field) {
    static const std::set<std::string> names = {
        "passcode",
        "keydata",
        "uploadToken",
        "appLockPattern",
    };
    return field->type() == google::protobuf::FieldDescriptor::TYPE_STRING &&
           names.count(field->name()) > 0;
}

void registerSecretFields(google::protobuf::TextFormat::Printer &printer,
                          const google::protobuf::Descriptor *type,
                          std::set<const google::protobuf::Descriptor *> &seen) {
    if (!seen.insert(type).second) return;
    for (int i = 0; i < type->field_count(); ++i) {
        const google::protobuf::FieldDescriptor *field = type->field(i);
        if (isSecretText(field)) {
            auto hidden = std::make_unique<HiddenValuePrinter>();
            if (printer.RegisterFieldValuePrinter(field, hidden.get()))
                hidden.release(); // the printer owns it now
        }
        if (field->message_type()) registerSecretFields(printer, field->message_type(), seen);
    }
}

// The default printer of every field: bytes are always hidden.
class LoggingValuePrinter : public google::protobuf::TextFormat::FastFieldValuePrinter {
public:
    void PrintBytes(const std::string &value,
                    google::protobuf::TextFormat::BaseTextGenerator *generator) const override {
        generator->PrintString("<" + std::to_string(value.size()) + " bytes hidden>");
    }
};

void libraryLogLine(google::protobuf::LogLevel level, const char *file, int line,
                    const std::string &message) {
    DebugLogLevel ours = DebugLogLevelError;
    if (level == google::protobuf::LOGLEVEL_INFO) ours = DebugLogLevelInfo;
    else if (level == google::protobuf::LOGLEVEL_WARNING) ours = DebugLogLevelWarning;
    debugLogWrite(file, line, QStringLiteral("protobuf: ") + QString::fromStdString(message),
                  DebugLogModuleNone, QString(), ours);
}

} // namespace

void routeLibraryLogToDebugLog() { google::protobuf::SetLogHandler(&libraryLogLine); }

QByteArray base64ByteArrayFrom(const google::protobuf::MessageLite *message) {
    return serialise(message).toBase64();
}

QByteArray byteArrayFrom(const google::protobuf::MessageLite *message) {
    return serialise(message);
}

QByteArray decodeBase64Payload(const QByteArray &text) {
    Base64PayloadDecoder decoder;
    decoder.feed(text.constData(), text.size());
    return decoder.take();
}

void Base64PayloadDecoder::feed(const char *text, int size) {
    const auto *from = reinterpret_cast<const unsigned char *>(text);
    feedUnits(from, from + qMax(0, size));
}

void Base64PayloadDecoder::feed(const QChar *text, int size) {
    const auto *from = reinterpret_cast<const char16_t *>(text);
    feedUnits(from, from + qMax(0, size));
}

template <typename Unit>
void Base64PayloadDecoder::feedUnits(const Unit *from, const Unit *end) {
    m_fed = true;
    // Written through a pointer into room for the longest result: the account-data answer
    // is tens of megabytes, where a growing array's append per byte costs more than the
    // decoding. The room grows by halves, so many small pieces copy little.
    const int most = m_size + int((end - from) / 4 * 3) + 3;
    if (most > m_out.size()) m_out.resize(qMax(most, m_out.size() + m_out.size() / 2));
    char *const start = m_out.data();
    char *to = start + m_size;
    const auto value = [](Unit unit) -> unsigned {
        if constexpr (sizeof(Unit) == 1) {
            return kBase64Values.of[unit];
        } else {
            return unit < 256 ? unsigned(kBase64Values.of[unit]) : 0xFFu;
        }
    };
    // Four characters of the alphabet in a row are three bytes; anything else (padding, line
    // breaks, stray characters) takes the skipping road, character by character.
    quint32 buffer = m_buffer;
    int bits = m_bits;
    while (from < end) {
        if (bits == 0 && end - from >= 4) {
            const unsigned a = value(from[0]), b = value(from[1]), c = value(from[2]),
                           d = value(from[3]);
            if (((a | b | c | d) & 0xC0) == 0) {
                const quint32 v = (a << 18) | (b << 12) | (c << 6) | d;
                to[0] = char(v >> 16);
                to[1] = char(v >> 8);
                to[2] = char(v);
                to += 3;
                from += 4;
                continue;
            }
        }
        const unsigned one = value(*from++);
        if (one == 0xFF) continue;
        buffer = (buffer << 6) | one;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *to++ = char((buffer >> bits) & 0xFF);
        }
        buffer &= (1u << bits) - 1;
    }
    m_buffer = buffer;
    m_bits = bits;
    m_size = int(to - start);
}

QByteArray Base64PayloadDecoder::take() {
    QByteArray out = std::move(m_out);
    out.truncate(m_size);
    *this = Base64PayloadDecoder();
    return out;
}

namespace detail {

std::string utf8(const QString &text) { return text.toStdString(); }

std::string rawBytes(const QByteArray &bytes) {
    return std::string(bytes.constData(), size_t(bytes.size()));
}

bool parsePartial(google::protobuf::MessageLite &message, const QByteArray &bytes) {
    return message.ParsePartialFromArray(bytes.constData(), bytes.size());
}

bool parseComplete(google::protobuf::MessageLite &message, const QByteArray &bytes) {
    return message.ParseFromArray(bytes.constData(), bytes.size());
}

bool parseWhole(google::protobuf::MessageLite &message, const QByteArray &bytes) {
    return message.ParsePartialFromArray(bytes.constData(), bytes.size()) &&
           message.IsInitialized();
}

} // namespace detail

QString debugText(const google::protobuf::Message &message) {
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.SetUseUtf8StringEscaping(true);
    printer.SetExpandAny(false);
    printer.SetDefaultFieldValuePrinter(new LoggingValuePrinter);
    std::set<const google::protobuf::Descriptor *> seen;
    registerSecretFields(printer, message.GetDescriptor(), seen);
    // Fields the schema does not know are printed by number with their raw value; a
    // key could hide there too, so they are left out.
    printer.SetHideUnknownFields(true);
    std::string text;
    printer.PrintToString(message, &text);
    return QString::fromStdString(text).trimmed();
}

} // namespace protobuf
