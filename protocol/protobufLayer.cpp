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

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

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
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = base64Value(c);
        if (value < 0) continue;
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
        buffer &= (1u << bits) - 1;
    }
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
