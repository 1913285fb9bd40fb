// libFuzzer target (built only with clang) for what a later start writes to the running
// instance's socket: any bytes, cut into reads where the input says. The commands taken are
// the input's complete ones whatever the cuts, and the bytes left waiting are only those after
// the last ";". A command read is written again and read back to the same command; a payload
// escaped reads back to itself. A share request read from any text gives the stored share
// JSON, which reads back to the same text.

#include "app/SingleInstanceWire.h"
#include "core/commandline.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

using SingleInstanceWire::Command;
using SingleInstanceWire::Kind;

// The commands of the input read as the server reads a client: piece by piece.
QList<QByteArray> readInPieces(const QByteArray &stream, uint8_t cuts, QByteArray *left) {
    QList<QByteArray> commands;
    int at = 0, step = 0;
    while (at < stream.size()) {
        const int length = 1 + ((cuts >> (step++ % 8)) & 7) * 7;
        *left += stream.mid(at, length);
        at += length;
        commands += SingleInstanceWire::takeCommands(left);
        if (left->contains(';')) std::abort();
    }
    return commands;
}

void checkShare(const QString &json) {
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the readings out.
    __lsan_disable();
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString stored = shareContentFrom(request);
    const QJsonDocument again = QJsonDocument::fromJson(stored.toUtf8());
    __lsan_enable();
    if (!again.isObject() || again.object().size() != 8) std::abort();
    for (const QJsonValue &value : again.object())
        if (!value.isString()) std::abort();
    if (shareContentFrom(again.object()) != stored) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    QByteArray left;
    const QList<QByteArray> commands = readInPieces(stream, data[0], &left);
    QList<QByteArray> expected = stream.split(';');
    const QByteArray tail = expected.takeLast();
    if (commands != expected || left != tail) std::abort();

    for (const QByteArray &bytes : commands) {
        const Command command = SingleInstanceWire::readCommand(bytes);
        if (command.kind == Kind::Unknown) continue;
        const QString payload = command.payload;
        const QByteArray written = SingleInstanceWire::writeCommand(command.kind, payload);
        QByteArray buffer = written;
        const QList<QByteArray> back = SingleInstanceWire::takeCommands(&buffer);
        if (back.size() != 1 || !buffer.isEmpty()) std::abort();
        const Command reread = SingleInstanceWire::readCommand(back.first());
        if (reread.kind != command.kind || reread.payload != payload) std::abort();
        if (command.kind != Kind::External) {
            // The escaped form is plain printable ASCII without a command end.
            const QString escaped = SingleInstanceWire::escape(payload);
            for (const QChar c : escaped)
                if (c.unicode() < 0x20 || c.unicode() > 0x7F || c == QLatin1Char(';')) std::abort();
            if (SingleInstanceWire::unescape(escaped) != payload) std::abort();
        }
        if (command.kind == Kind::ToPhone && SingleInstanceWire::isPhoneNumber(payload)) {
            for (const QChar c : payload)
                if (c < QLatin1Char('0') || c > QLatin1Char('9')) std::abort();
        }
        if (command.kind == Kind::ToShare) checkShare(payload);
    }
    return 0;
}
