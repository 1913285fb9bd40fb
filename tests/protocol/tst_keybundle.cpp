// Key-bundle and encrypted-message payloads: byte-exact heads and envelopes, and the
// stored bundle text.

#include "protocol/payloadKeyBundle.h"
#include "wireTestHelpers.h"

#include <QtTest>

using namespace WireTest;

// Two encodings meet here: a message head is raw protobuf bytes, while envelopes, queries, replies
// and stored bundles are Base64 text around protobuf bytes. The tests build a value, check its
// bytes where they are fixed, and read it back through the matching reader.
class TestKeyBundle : public QObject {
    Q_OBJECT

private slots:
    void emptyHeadIsTenBytesWithEveryField() {
        const QByteArray head = protobuf::KeyBundle::e2eMessageHead(0, 0, {}, {}, {});
        // Each pair is a tag and a zero value or length. The tag is the field number times 8 plus
        // the wire type: 08 is field 1 as a varint, 1A is 3 * 8 + 2, field 3 with a length. Five
        // fields of two bytes make ten.
        QCOMPARE(head, hex("08 00 10 00 1A 00 22 00 2A 00"));
        WIRE_COMPARE_DECODE_RAW(head, "1: 0\n2: 0\n3: \"\"\n4: \"\"\n5: \"\"");
        const wire::E2EMessageHead read = protobuf::KeyBundle::e2eMessageHeadFrom(head);
        // The has_ calls tell a written zero or empty string from a field that was left out; the
        // values alone would look the same.
        QVERIFY(read.has_otkindex() && read.has_ratchetcount() && read.has_message_mf() &&
                read.has_message_signature() && read.has_message_hmac());
    }

    void largestIndexTravelsPositive() {
        // Both numbers are above the signed 32-bit range and land in signed 64-bit fields, so they
        // must be widened as unsigned values. Going through a signed int would turn the first into
        // -1.
        const QByteArray head =
            protobuf::KeyBundle::e2eMessageHead(4294967295u, 4294967294u, "m", "s", "h");
        // 0xFFFFFFFF as a five-byte varint; a sign-extended -1 would take ten bytes.
        QVERIFY(head.startsWith(hex("08 FF FF FF FF 0F 10 FE FF FF FF 0F")));
        WIRE_COMPARE_DECODE_RAW(head, "1: 4294967295\n2: 4294967294\n3: \"m\"\n4: \"s\"\n5: \"h\"");
        const wire::E2EMessageHead read = protobuf::KeyBundle::e2eMessageHeadFrom(head);
        QCOMPARE(read.otkindex(), qint64(4294967295LL));
        QCOMPARE(read.ratchetcount(), qint64(4294967294LL));
    }

    void headBytesSurviveWithZeros() {
        // The leading zero byte would empty this value if any step treated it as a C string. The
        // other two values also contain zeros, so the lengths must travel with the data.
        const QByteArray mf = hex("00 01 00 00 FF 00");
        const QByteArray signature(128, '\0');
        const QByteArray hmac = hex("00") + QByteArray(31, '\x7f');
        const wire::E2EMessageHead read = protobuf::KeyBundle::e2eMessageHeadFrom(
            protobuf::KeyBundle::e2eMessageHead(7, 3, mf, signature, hmac));
        QCOMPARE(QByteArray::fromStdString(read.message_mf()), mf);
        QCOMPARE(QByteArray::fromStdString(read.message_signature()), signature);
        QCOMPARE(QByteArray::fromStdString(read.message_hmac()), hmac);
        QCOMPARE(read.otkindex(), qint64(7));
        QCOMPARE(read.ratchetcount(), qint64(3));
    }

    void emptyEnvelopeIsSixBytes() {
        // The six bytes are 08 00 12 00 1A 00: E2E_GM is zero, and the empty head and body are
        // still written. Six bytes make two full Base64 groups, hence eight characters and no
        // padding.
        const QByteArray text = protobuf::KeyBundle::e2eMessage(wire::E2E_GM, {}, {});
        QCOMPARE(text, QByteArray("CAASABoA"));
        WIRE_COMPARE_DECODE_RAW(QByteArray::fromBase64(text), "1: 0\n2: \"\"\n3: \"\"");
    }

    void envelopeCarriesHeadRaw() {
        const QByteArray head = protobuf::KeyBundle::e2eMessageHead(1, 2, "mf", "sig", "mac");
        const QByteArray text = protobuf::KeyBundle::e2eMessage(wire::E2E_GM, head, "body");
        const QByteArray bytes = QByteArray::fromBase64(text);
        // The head sits inside field 2 as plain bytes, not as Base64 text.
        QVERIFY(bytes.contains(head));
        QVERIFY(!bytes.contains(head.toBase64()));

        // Line breaks and spaces inside the envelope text change nothing.
        QByteArray wrapped;
        // Puts a separator after every group of four characters, a space after the group at 0, CR
        // LF after the one at 4, a space after the one at 8, and so on, including one after the
        // last group.
        for (int i = 0; i < text.size(); i += 4) wrapped += text.mid(i, 4) + (i % 8 ? "\r\n" : " ");
        for (const QByteArray &variant : {text, wrapped}) {
            const wire::E2EMessage read = protobuf::KeyBundle::e2eMessageFrom(variant);
            QVERIFY(read.has_type());
            QCOMPARE(read.type(), wire::E2E_GM);
            QCOMPARE(QByteArray::fromStdString(read.head()), head);
            QCOMPARE(QByteArray::fromStdString(read.messagecontent()), QByteArray("body"));
        }
    }

    void headReaderDoesNotDecodeBase64() {
        const QByteArray head = protobuf::KeyBundle::e2eMessageHead(5, 6, "mf", "sig", "mac");
        // Base64 text read as protobuf bytes may fail or give arbitrary fields, so the check rules
        // out just one outcome: that the original values 5 and "mf" come back.
        const wire::E2EMessageHead read = protobuf::KeyBundle::e2eMessageHeadFrom(head.toBase64());
        QVERIFY(!(read.has_otkindex() && read.otkindex() == 5 && read.has_message_mf() &&
                  read.message_mf() == "mf"));
    }

    void storedBundlesReadBack() {
        wire::E2EKeysPublicBundle publicBundle;
        publicBundle.mutable_identitykey()->set_publickey(std::string(64, '\x11'));
        publicBundle.mutable_signedkey()->set_publickey(std::string(64, '\x22'));
        // The (count, char) constructor fixes the length at 64, so the key made of zero bytes
        // keeps its full size.
        for (char c : {'\x00', '\x33', '\x44'})
            publicBundle.add_onetimeprekeys()->set_publickey(std::string(64, c));
        const wire::E2EKeysPublicBundle publicRead = protobuf::KeyBundle::e2eKeysPublicBundleFrom(
            protobuf::base64ByteArrayFrom(&publicBundle));
        // Comparing serialized bytes covers the content and order of the repeated keys as well as
        // the two single ones.
        QCOMPARE(publicRead.SerializeAsString(), publicBundle.SerializeAsString());
        QCOMPARE(publicRead.onetimeprekeys_size(), 3);

        wire::E2EKeysPrivateBundle privateBundle;
        privateBundle.mutable_identitykey()->set_publickey(std::string(64, '\x01'));
        privateBundle.mutable_identitykey()->set_privatekey(std::string(32, '\x02'));
        privateBundle.mutable_signedkey()->set_publickey(std::string(64, '\x03'));
        privateBundle.mutable_signedkey()->set_privatekey(std::string(32, '\x04'));
        // The returned pointer refers to an entry owned by privateBundle and must not be deleted.
        auto *otk = privateBundle.add_onetimeprekeys();
        otk->set_publickey(std::string(64, '\x05'));
        otk->set_privatekey(std::string(32, '\0'));
        const wire::E2EKeysPrivateBundle privateRead = protobuf::KeyBundle::e2eKeysPrivateBundle(
            protobuf::base64ByteArrayFrom(&privateBundle));
        QCOMPARE(privateRead.SerializeAsString(), privateBundle.SerializeAsString());
    }

    void queriesAndReplies() {
        // 0A is the tag of field 1, 03 the length, and 75 34 32 the ASCII codes of "u42".
        QCOMPARE(QByteArray::fromBase64(protobuf::KeyBundle::friendE2EKeyBundleQueryRequest("u42")),
                 hex("0A 03 75 34 32"));
        QCOMPARE(
            QByteArray::fromBase64(protobuf::KeyBundle::mucroomE2EKeyBundleQueryRequest("u1_2")),
            hex("0A 04 75 31 5F 32"));

        wire::MucroomE2EKeyBundleQueryResponse reply;
        reply.mutable_result()->set_return_code(0);
        reply.mutable_result()->set_description("ok");
        reply.mutable_keybundle()->mutable_identitykey()->set_privatekey("k");
        const auto read = protobuf::KeyBundle::mucroomE2EKeyBundleQueryResponseFrom(
            protobuf::base64ByteArrayFrom(&reply));
        QVERIFY(read.has_result());
        QCOMPARE(read.keybundle().identitykey().privatekey(), std::string("k"));

        // A reply without `result` still parses; the caller sees it absent.
        wire::FriendE2EKeyBundleQueryResponse noResult;
        noResult.mutable_keybundle()->mutable_identitykey()->set_publickey("p");
        const auto readNoResult = protobuf::KeyBundle::friendE2EKeyBundleQueryResponseFrom(
            protobuf::base64ByteArrayFrom(&noResult));
        QVERIFY(!readNoResult.has_result());
        QVERIFY(readNoResult.has_keybundle());

        wire::E2EKeyBundleQueryResponse own;
        own.mutable_result()->set_return_code(3);
        // A non-zero return code is handed through to the caller; the reader does not treat it as
        // a parse failure.
        QCOMPARE(
            protobuf::KeyBundle::e2eKeyBundleQueryResponseFrom(protobuf::base64ByteArrayFrom(&own))
                .result()
                .return_code(),
            3u);
    }
};

QTEST_GUILESS_MAIN(TestKeyBundle)
#include "tst_keybundle.moc"
