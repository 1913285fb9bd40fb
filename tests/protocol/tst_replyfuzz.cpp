#include <QDomDocument>
#include <QtTest>

#include "protocol/AccountIqs.h"
#include "protocol/FileIqs.h"
#include "protocol/GroupPropertyIqs.h"
#include "protocol/XmppIqManager.h"

using namespace Xmpp;

// Replies are outside input: whatever the server (or anyone routing through it) sends,
// reading it into the request objects and offering it to the engine must not crash,
// hang or leak. A seeded mutation loop over typical replies (the same every run).
class TestReplyFuzz : public QObject {
    Q_OBJECT

private slots:
    void mutatedRepliesAreHarmless() {
        const QStringList seeds = {
            QStringLiteral("<iq type='result' id='ID'><p xmlns='n'><result>T0s=</result></p></iq>"),
            QStringLiteral(
                "<iq type='error' id='ID'><p/><error type='cancel'><undefined-condition "
                "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text>{\"description\":\"d\","
                "\"return_code\":7}</text></error></iq>"),
            QStringLiteral("<iq type='ERROR' id='ID' "
                           "from='im.test'><error><text>[1,{\"a\":null}]</text></error></iq>"),
            QStringLiteral(
                "<iq type='result' id='ID'><a><b><result><x/>text</result></b></a></iq>"),
        };
        QRandomGenerator rng(20261216);
        XmppIqManager engine;
        engine.setStanzaWriter([](const JxStanza &) { return true; });
        int parsed = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = seeds[round % seeds.size()].toUtf8();
            const int edits = 1 + int(rng.bounded(2));
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int at = int(rng.bounded(bytes.size()));
                switch (rng.bounded(3)) {
                case 0: bytes[at] = char(rng.bounded(256)); break;
                case 1: bytes.remove(at, 1 + int(rng.bounded(8))); break;
                default: bytes.insert(at, bytes.mid(int(rng.bounded(bytes.size())), 6)); break;
                }
            }
            QDomDocument doc;
            if (!doc.setContent(bytes, true)) continue;
            ++parsed;
            QDomElement reply = doc.documentElement();

            auto *category = new OrvoCloudCreateCategory(QStringLiteral("n"), 1);
            reply.setAttribute(QStringLiteral("id"), category->id());
            QVERIFY(engine.iqRequest(category, XmppCallBack::noCallback(), 10, 1));
            engine.handleStanza(reply);

            OrvoIDSetMessage user;
            user.parse(reply);
            GroupOrvoIDSetMessage group(QStringLiteral("u1_2"));
            group.parse(reply);
            ProtoBufBaseIQ plain;
            plain.parse(reply);
        }
        QVERIFY2(parsed > 300,
                 qPrintable(QString::number(parsed))); // the loop really reached the readers
    }
};

QTEST_GUILESS_MAIN(TestReplyFuzz)
#include "tst_replyfuzz.moc"
