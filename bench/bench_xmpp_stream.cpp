// Receiving chat messages through the client's own stream road (the guard, the reader,
// the element tree, the trace text and the stanza hand-off) beside Qt's XML reader only
// tokenising the same bytes, in the same 16 KiB reads; the ratio ours / reference is
// printed at the end. A third run reads one answer of 64 MiB, as the account data of an
// organisation's account is, and prints the peak memory it took per byte.
// It runs with the program's allocator (useProgramAllocator), as the program does.

#include "program/ProgramAllocator.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxOutgoingClient.h"

#include "BenchRatio.h"

#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <cstdio>

namespace {

const int kRead = 16 * 1024;
const int kMessages = 2000;

// A chat message of some 1.3 KB, as the service sends one: properties and a Base64 body.
QByteArray chatMessage(int i) {
    QByteArray xml = "<message xmlns='jabber:client' id='m" + QByteArray::number(i) +
                     "' to='u1001@localhost/desk' from='u1002@localhost/desk' type='chat'>"
                     "<body>";
    xml += QByteArray(900, char('A' + i % 26));
    xml += "</body><request xmlns='urn:xmpp:receipts'/>"
           "<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'>";
    for (int p = 0; p < 6; ++p)
        xml += "<property><name>key" + QByteArray::number(p) +
               "</name><value type='string'>value " + QByteArray::number(p) + "</value></property>";
    xml += "</properties></message>";
    return xml;
}

const QByteArray kServerHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                 "xmlns:stream='http://etherx.jabber.org/streams' id='s1' "
                                 "from='localhost' version='1.0'>";

QByteArray messages() {
    QByteArray all;
    for (int i = 0; i < kMessages; ++i) all += chatMessage(i);
    return all;
}

class RoadStream : public JxOutgoingClient {
public:
    using JxOutgoingClient::handleStart;
    using JxOutgoingClient::parseReceived;
    int received = 0;

protected:
    void handleStanza(const QDomElement &element) override {
        if (!element.isNull()) ++received;
    }
};

void StreamRoad(benchmark::State &state) {
    const QByteArray data = messages();
    for (auto _ : state) {
        RoadStream stream;
        stream.handleStart();
        stream.parseReceived(kServerHeader);
        for (int i = 0; i < data.size(); i += kRead) stream.parseReceived(data.mid(i, kRead));
        if (stream.received != kMessages) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
// Each run several times: the ratio takes the least time of each (see BenchRatio.h).
BENCHMARK(StreamRoad)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The same road as the program runs it: every element traced to a file, as the session
// manager sets the trace up (file logging, every kind of line).
void StreamRoadTraced(benchmark::State &state) {
    const QByteArray data = messages();
    QTemporaryDir dir;
    JxLogger logger;
    logger.setMessageTypes(JxLogger::AnyMessage);
    logger.setLogFilePath(dir.filePath(QStringLiteral("xmpp.txt")));
    logger.setLoggingType(JxLogger::FileLogging);
    for (auto _ : state) {
        RoadStream stream;
        stream.bindLogger(nullptr, &logger);
        stream.handleStart();
        stream.parseReceived(kServerHeader);
        for (int i = 0; i < data.size(); i += kRead) stream.parseReceived(data.mid(i, kRead));
        if (stream.received != kMessages) state.SkipWithError("messages lost");
        // The file is emptied between runs, so that each writes as much as the first.
        state.PauseTiming();
        logger.reopen();
        QFile::remove(logger.logFilePath());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(StreamRoadTraced)->Unit(benchmark::kMillisecond)->Repetitions(7);

void TokeniserReference(benchmark::State &state) {
    const QByteArray data = messages();
    for (auto _ : state) {
        QXmlStreamReader reader;
        reader.addData(kServerHeader);
        int ends = 0;
        for (int i = 0; i < data.size(); i += kRead) {
            reader.addData(data.mid(i, kRead));
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType token = reader.readNext();
                if (token == QXmlStreamReader::Invalid) break;
                if (token == QXmlStreamReader::EndElement &&
                    reader.name() == QLatin1String("message"))
                    ++ends;
            }
        }
        if (ends != kMessages) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(TokeniserReference)->Unit(benchmark::kMillisecond)->Repetitions(7);

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Not a timed benchmark: the peak memory of reading one large answer, once.
void largeAnswer() {
    const int payload = 64 * 1024 * 1024;
    const long before = peakKiB();
    RoadStream stream;
    stream.configuration().setDomain(QStringLiteral("localhost"));
    stream.handleStart();
    stream.parseReceived(kServerHeader);
    // An answer to an unknown request is held to the small bound; this one is read whole
    // only because the bound is raised, the same road as an answer to an own request.
    stream.configuration().setMaxElementBytes(payload + 4096);
    stream.parseReceived("<iq type='result' id='a1'><data xmlns='urn:x'>");
    const QByteArray chunk(kRead, 'Q');
    for (int i = 0; i < payload; i += kRead) stream.parseReceived(chunk);
    stream.parseReceived("</data></iq>");
    const long after = peakKiB();
    std::printf("large answer: %d MiB read (%s), peak grew by %ld MiB, %.1f bytes per byte\n",
                payload >> 20, stream.received == 1 ? "whole" : "NOT read", (after - before) >> 10,
                double(after - before) * 1024.0 / payload);
}

} // namespace

int main(int argc, char **argv) {
    // The road as the program runs it: on the window's thread with the program's allocator.
    useProgramAllocator();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("StreamRoad/repeats:7", "TokeniserReference/repeats:7");
    reporter.printTimeRatio("StreamRoadTraced/repeats:7", "TokeniserReference/repeats:7");
    largeAnswer();
    return 0;
}
