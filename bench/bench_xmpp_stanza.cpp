// Reading and writing a typical chat message: our stanza model beside Qt's own XML
// reader and writer doing the bare minimum on the same bytes, with the ratio ours /
// reference printed at the end.

#include "xmpp/JxMessage.h"

#include "BenchRatio.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <string>

namespace {

// One sample message, built before the timed loops, feeds both DOM runs, the stream reader run and
// the writing run of our model, so they all work on the same content. WriterReference doesn't use
// it: it spells out its elements by hand, so a change to the sample's elements or texts has to be
// repeated there to keep the two writers comparable. The benchmarks register themselves under
// their function names, and main looks their times up by those names once all have run.
QByteArray sampleMessage() {
    QByteArray xml =
        "<message xmlns='jabber:client' id='jx4711' to='u100@im.example.com' "
        "from='u200@im.example.com/desktop' "
        "type='chat'><body>Meeting moved to 15:00, see the attached agenda &amp; notes.</body>"
        "<request xmlns='urn:xmpp:receipts'/><markable xmlns='urn:xmpp:chat-markers:0'/>"
        "<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'>";
    for (int i = 0; i < 12; ++i) {
        // Adds three elements a round, key0 with "value number 0" up to key11 with "value number
        // 11"; WriterReference repeats the same twelve.
        xml += "<property><name>key" + QByteArray::number(i) +
               "</name><value type='string'>value number " + QByteArray::number(i) +
               "</value></property>";
    }
    xml += "</properties></message>";
    return xml;
}

void DomParseReference(benchmark::State &state) {
    const QByteArray xml = sampleMessage();
    for (auto _ : state) {
        QDomDocument doc;
        // The true turns on namespace processing, as in MessageParseOurs, so both pay the same for
        // building the tree.
        doc.setContent(xml, true);
        benchmark::DoNotOptimize(doc.documentElement().tagName());
    }
}

void MessageParseOurs(benchmark::State &state) {
    const QByteArray xml = sampleMessage();
    for (auto _ : state) {
        // The tree is built inside the timed loop, so the ratio to DomParseReference shows what
        // filling the message adds on top of it, while the ratio to StreamReadReference also
        // carries the cost of the tree itself.
        QDomDocument doc;
        doc.setContent(xml, true);
        JxMessage message;
        message.parse(doc.documentElement());
        benchmark::DoNotOptimize(message.body());
    }
}

void StreamReadReference(benchmark::State &state) {
    const QByteArray xml = sampleMessage();
    for (auto _ : state) {
        QXmlStreamReader reader(xml);
        // Ends at 41 for the sample: message, body, request, markable and properties, plus 12
        // times property, name and value.
        int elements = 0;
        while (!reader.atEnd()) elements += reader.readNext() == QXmlStreamReader::StartElement;
        benchmark::DoNotOptimize(elements);
    }
}

void MessageWriteOurs(benchmark::State &state) {
    // Parsed once before the loop, so only the writing is timed.
    QDomDocument doc;
    doc.setContent(sampleMessage(), true);
    JxMessage message;
    message.parse(doc.documentElement());
    for (auto _ : state) {
        QByteArray out;
        QXmlStreamWriter writer(&out);
        message.toXml(&writer);
        benchmark::DoNotOptimize(out.size());
    }
}

void WriterReference(benchmark::State &state) {
    // The same element tree written straight through Qt's writer.
    for (auto _ : state) {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartElement(QStringLiteral("message"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("jx4711"));
        w.writeAttribute(QStringLiteral("to"), QStringLiteral("u100@im.example.com"));
        w.writeAttribute(QStringLiteral("from"), QStringLiteral("u200@im.example.com/desktop"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("chat"));
        // The plain & is escaped by the writer, giving the &amp; of the sample and including the
        // escaping in the measured work.
        w.writeTextElement(
            QStringLiteral("body"),
            QStringLiteral("Meeting moved to 15:00, see the attached agenda & notes."));
        w.writeStartElement(QStringLiteral("request"));
        w.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:xmpp:receipts"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("markable"));
        w.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:xmpp:chat-markers:0"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("properties"));
        w.writeAttribute(QStringLiteral("xmlns"),
                         QStringLiteral("http://www.jivesoftware.com/xmlns/xmpp/properties"));
        for (int i = 0; i < 12; ++i) {
            w.writeStartElement(QStringLiteral("property"));
            w.writeTextElement(QStringLiteral("name"), QStringLiteral("key") + QString::number(i));
            w.writeStartElement(QStringLiteral("value"));
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
            w.writeCharacters(QStringLiteral("value number ") + QString::number(i));
            // Closes value, and the next call closes property; name was already closed by
            // writeTextElement.
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        benchmark::DoNotOptimize(out.size());
    }
}

BENCHMARK(DomParseReference);
BENCHMARK(MessageParseOurs);
BENCHMARK(StreamReadReference);
BENCHMARK(MessageWriteOurs);
BENCHMARK(WriterReference);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ours comes first and the reference second, so 1.5 means ours takes half as long again. The
    // strings must match the registered function names.
    const char *pairs[][2] = {{"MessageParseOurs", "DomParseReference"},
                              {"MessageParseOurs", "StreamReadReference"},
                              {"MessageWriteOurs", "WriterReference"}};
    for (const auto &pair : pairs) reporter.printTimeRatio(pair[0], pair[1]);
    return 0;
}
