#pragma once

// What the stream reader must guarantee whatever a server sends, shared by the seeded loop
// of the tests and the libFuzzer target: no crash, at most one reported error, and the
// same elements and the same outcome however the bytes are cut into reads (a reader that
// waits for ever on some cut, or counts a bound differently across reads, breaks it).

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

#include "xmpp/JxConfiguration.h"
#include "xmpp/JxOutgoingClient.h"

namespace StreamFuzz {

// A stream that is fed bytes directly, with no socket behind it.
class FedStream : public JxOutgoingClient {
public:
    using JxOutgoingClient::handleStart;
    using JxOutgoingClient::parseReceived;
};

struct Outcome {
    QStringList elements; // every element received, as XML; keep-alives left out
    int errors = 0;
    bool operator==(const Outcome &other) const {
        return elements == other.elements && errors == other.errors;
    }
};

// Starts a new stream and feeds it `data`, cut before each offset of `cuts` (ascending).
// Every element is consumed as soon as it is received, as an extension would.
inline Outcome feed(FedStream &stream, const QByteArray &data, const QList<int> &cuts) {
    Outcome outcome;
    const auto received = QObject::connect(&stream, &JxOutgoingClient::elementReceived,
                                           [&outcome](const QDomElement &element, bool &handled) {
                                               handled = true;
                                               if (element.isNull()) return;
                                               QString xml;
                                               QTextStream out(&xml);
                                               element.save(out, -1);
                                               outcome.elements << xml;
                                           });
    const auto failed =
        QObject::connect(&stream, &JxOutgoingClient::error, [&outcome] { ++outcome.errors; });
    stream.handleStart();
    int from = 0;
    for (const int cut : cuts) {
        stream.parseReceived(data.mid(from, cut - from));
        from = cut;
    }
    stream.parseReceived(data.mid(from));
    QObject::disconnect(received);
    QObject::disconnect(failed);
    return outcome;
}

// Empty when reading `data` at once and reading it cut at `cuts` agree, and neither
// reports more than one error; otherwise what went wrong.
inline QString checkChunking(FedStream &stream, const QByteArray &data, const QList<int> &cuts,
                             Outcome *whole = nullptr) {
    const Outcome once = feed(stream, data, {});
    const Outcome pieces = feed(stream, data, cuts);
    if (whole) *whole = once;
    if (once.errors > 1 || pieces.errors > 1)
        return QStringLiteral("more than one error for one stream");
    if (once == pieces) return QString();
    QStringList cutTexts;
    for (const int cut : cuts) cutTexts << QString::number(cut);
    return QStringLiteral("one read: %1 elements, %2 errors; cut at %3: %4 elements, %5 errors")
        .arg(once.elements.size())
        .arg(once.errors)
        .arg(cutTexts.join(QLatin1Char(',')))
        .arg(pieces.elements.size())
        .arg(pieces.errors);
}

// Element bounds low enough for short inputs to reach them, picked by one byte.
inline void applyBounds(JxConfiguration &configuration, unsigned char pick) {
    static const int nodes[] = {1, 2, 3, 5, 8, 16, 64, 10000};
    static const int bytes[] = {16, 64, 256, 8 * 1024 * 1024};
    configuration.setMaxElementNodes(nodes[pick & 7]);
    configuration.setMaxElementBytes(bytes[(pick >> 3) & 3]);
}

// One fuzz input: a byte picking the element bounds, a byte seeding up to eight cut points,
// then the bytes of the stream. Empty when the input passes checkChunking.
inline QString checkInput(FedStream &stream, const QByteArray &input) {
    if (input.size() < 2) return QString();
    const QByteArray bytes = input.mid(2);
    applyBounds(stream.configuration(), uchar(input.at(0)));
    QList<int> cuts;
    unsigned state = uchar(input.at(1)) * 2654435761u + 1;
    const int count = bytes.isEmpty() ? 0 : 1 + uchar(input.at(1)) % 8;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        cuts << int((state >> 8) % unsigned(bytes.size()));
    }
    std::sort(cuts.begin(), cuts.end());
    return checkChunking(stream, bytes, cuts);
}

} // namespace StreamFuzz
