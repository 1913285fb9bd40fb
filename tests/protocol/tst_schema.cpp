// The wire schema as compiled: counts, the result convention, field-number holes, the
// exact spelling of the odd names, and the proto2 rules the server relies on.

#include "protocol/tessaly.pb.h"
#include "support/TestSupport.h"
#include "wireTestHelpers.h"

#include <google/protobuf/descriptor.h>

#include <QtTest>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The whole schema: tessaly.proto imports publicly the family files (wire/*.proto) that
// hold the messages and enumerations.
const google::protobuf::FileDescriptor *umbrella() {
    return google::protobuf::DescriptorPool::generated_pool()->FindFileByName("tessaly.proto");
}

std::vector<const google::protobuf::FileDescriptor *> families() {
    std::vector<const google::protobuf::FileDescriptor *> files;
    const auto *file = umbrella();
    for (int i = 0; file && i < file->dependency_count(); ++i) files.push_back(file->dependency(i));
    return files;
}

std::vector<const google::protobuf::Descriptor *> schemaMessages() {
    std::vector<const google::protobuf::Descriptor *> messages;
    for (const auto *file : families()) {
        for (int i = 0; i < file->message_type_count(); ++i)
            messages.push_back(file->message_type(i));
    }
    return messages;
}

std::vector<const google::protobuf::EnumDescriptor *> schemaEnums() {
    std::vector<const google::protobuf::EnumDescriptor *> enums;
    for (const auto *file : families()) {
        for (int i = 0; i < file->enum_type_count(); ++i) enums.push_back(file->enum_type(i));
    }
    return enums;
}

const google::protobuf::Descriptor *message(const QString &name) {
    return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
        "wire." + name.toStdString());
}

bool embedsResult(const google::protobuf::Descriptor *type) {
    const google::protobuf::FieldDescriptor *first = type->FindFieldByNumber(1);
    return first && first->name() == "result" && first->is_required() &&
           first->message_type() == wire::OpBaseResult::descriptor();
}

// The compiled schema in the listing form of tests/protocol/fixtures/wire-schema.txt:
// messages sorted by name with their fields by number, then the enumerations.
QStringList schemaListing() {
    static const char *const labels[] = {"", "optional", "required", "repeated"};
    std::vector<const google::protobuf::Descriptor *> messages = schemaMessages();
    std::sort(messages.begin(), messages.end(),
              [](const auto *a, const auto *b) { return a->name() < b->name(); });
    QStringList lines;
    for (const auto *m : messages) {
        lines << QString::fromStdString("message " + m->name());
        std::vector<const google::protobuf::FieldDescriptor *> fields;
        for (int f = 0; f < m->field_count(); ++f) fields.push_back(m->field(f));
        std::sort(fields.begin(), fields.end(),
                  [](const auto *a, const auto *b) { return a->number() < b->number(); });
        for (const auto *field : fields) {
            const std::string type = field->message_type() ? field->message_type()->name()
                                     : field->enum_type()  ? field->enum_type()->name()
                                                           : std::string(field->type_name());
            lines << QStringLiteral("  %1 %2 %3 %4")
                         .arg(field->number())
                         .arg(QLatin1String(labels[field->label()]), QString::fromStdString(type),
                              QString::fromStdString(field->name()));
        }
    }
    std::vector<const google::protobuf::EnumDescriptor *> enums = schemaEnums();
    std::sort(enums.begin(), enums.end(),
              [](const auto *a, const auto *b) { return a->name() < b->name(); });
    for (const auto *e : enums) {
        lines << QString::fromStdString("enum " + e->name());
        std::vector<const google::protobuf::EnumValueDescriptor *> values;
        for (int v = 0; v < e->value_count(); ++v) values.push_back(e->value(v));
        std::sort(values.begin(), values.end(),
                  [](const auto *a, const auto *b) { return a->number() < b->number(); });
        for (const auto *value : values)
            lines << QStringLiteral("  %1 %2")
                         .arg(value->number())
                         .arg(QString::fromStdString(value->name()));
    }
    return lines;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void countsAndShape() {
        const auto *file = umbrella();
        QVERIFY(file);
        QCOMPARE(file->name(), std::string("tessaly.proto"));
        QCOMPARE(file->package(), std::string("wire"));
        QCOMPARE(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
        QCOMPARE(file->enum_type_count(), 0);
        QCOMPARE(file->message_type_count(), 0);
        // Every family is imported publicly, and a family imports only families.
        QCOMPARE(file->public_dependency_count(), file->dependency_count());
        const std::vector<const google::protobuf::FileDescriptor *> files = families();
        for (const auto *family : files) {
            QVERIFY2(family->name().rfind("wire/", 0) == 0, family->name().c_str());
            QCOMPARE(family->package(), std::string("wire"));
            QCOMPARE(family->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
            QCOMPARE(family->service_count(), 0);
            QCOMPARE(family->extension_count(), 0);
            for (int i = 0; i < family->dependency_count(); ++i)
                QVERIFY2(std::count(files.begin(), files.end(), family->dependency(i)) == 1,
                         family->name().c_str());
        }
        QCOMPARE(schemaEnums().size(), size_t(20));
        QCOMPARE(schemaMessages().size(), size_t(224));

        std::set<std::string> enumValueNames;
        for (const auto *e : schemaEnums()) {
            QVERIFY2(e->FindValueByNumber(0), e->name().c_str()); // every enumeration starts at 0
            for (int v = 0; v < e->value_count(); ++v)
                QVERIFY(enumValueNames.insert(e->value(v)->name()).second);
        }
        for (const auto *m : schemaMessages()) {
            QVERIFY2(m->nested_type_count() == 0 && m->enum_type_count() == 0 &&
                         m->oneof_decl_count() == 0 && m->extension_range_count() == 0,
                     m->name().c_str());
            for (int f = 0; f < m->field_count(); ++f) {
                const auto *field = m->field(f);
                QVERIFY2(!field->is_packed(), (m->name() + "." + field->name()).c_str());
                QVERIFY2(!field->has_default_value(), (m->name() + "." + field->name()).c_str());
            }
        }
    }

    void wholeSchemaAsTheServerKnowsIt() {
        // Every message, field (number, label, type, name) and enumeration value against
        // the reference listing; a renumbered, relabelled, retyped or renamed field, or a
        // message or value too many or too few, shows up as its own line.
        const QByteArray reference =
            TestSupport::readFixture(QStringLiteral("protocol/fixtures/wire-schema.txt"));
        QVERIFY2(!reference.isEmpty(), "fixture protocol/fixtures/wire-schema.txt missing");
        QStringList expected;
        for (const QByteArray &line : reference.split('\n')) {
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                expected << QString::fromUtf8(line);
        }
        const QStringList actual = schemaListing();
        // Lines of one list absent from the other, each named with its message or enum.
        const auto absentFrom = [](const QStringList &lines, const QStringList &other) {
            QStringList absent;
            QString owner;
            for (const QString &line : lines) {
                if (!line.startsWith(' ')) owner = line;
                if (!other.contains(line))
                    absent << (line.startsWith(' ') ? owner + ':' + line : line);
            }
            return absent;
        };
        const QStringList missing = absentFrom(expected, actual);
        const QStringList extra = absentFrom(actual, expected);
        QVERIFY2(missing.isEmpty() && extra.isEmpty(),
                 qPrintable(QStringLiteral("not in the schema: [%1]; not in the listing: [%2]")
                                .arg(missing.join(QLatin1String(" | ")),
                                     extra.join(QLatin1String(" | ")))));
        // Same lines in the same order: a field is not moved to another message.
        QCOMPARE(actual, expected);
    }

    void resultConvention() {
        int withResult = 0;
        QStringList responsesWithout;
        for (const auto *m : schemaMessages()) {
            if (embedsResult(m)) ++withResult;
            else if (QString::fromStdString(m->name()).endsWith(QLatin1String("Response")))
                responsesWithout << QString::fromStdString(m->name());
            // `result` as an OpBaseResult appears nowhere else.
            for (int f = 0; f < m->field_count(); ++f) {
                if (m->field(f)->message_type() == wire::OpBaseResult::descriptor())
                    QCOMPARE(m->field(f)->number(), 1);
            }
        }
        QCOMPARE(withResult, 70);
        responsesWithout.sort();
        QCOMPARE(responsesWithout, QStringList({"ChannelsSyncResponse", "FriendsSyncResponse",
                                                "GlobalParamsSyncResponse", "MucRoomSyncResponse",
                                                "OrvoPondraSyncResponse", "UserPrivateSyncResponse",
                                                "UserPublicSyncResponse"}));
    }

    void fieldNumbers_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("member batch starts at 2") << "MucMemberUpdateInfo" << QList<int>{2, 3, 4};
        QTest::newRow("file list without 5")
            << "CapacityManagementGetRequest" << QList<int>{1, 2, 3, 4, 6, 7};
        QTest::newRow("sync request without 6")
            << "AllSyncRequest" << QList<int>{1, 2, 3, 4, 5, 7, 8};
        QTest::newRow("sync response without 7")
            << "AllSyncResponse" << QList<int>{1, 2, 3, 4, 5, 6, 8, 9};
        QTest::newRow("public profile without 17, 18")
            << "UserPublicSyncResponse" << QList<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                      12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 24};
        QTest::newRow("profile change without 17, 18")
            << "UserPublicSetRequest" << QList<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 13, 14, 15, 16, 19, 20, 21, 22, 23};
        QTest::newRow("private settings 19-22 unused")
            << "UserPrivateSyncResponse"
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 23};
        QTest::newRow("stranger without 9")
            << "StrangerInfo" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
        QTest::newRow("group section version is 5")
            << "MucRoomSyncResponse" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("head") << "E2EMessageHead" << QList<int>{1, 2, 3, 4, 5};
    }
    void fieldNumbers() {
        QFETCH(QString, type);
        QFETCH(QList<int>, numbers);
        const auto *m = message(type);
        QVERIFY(m);
        QList<int> actual;
        for (int f = 0; f < m->field_count(); ++f) actual << m->field(f)->number();
        std::sort(actual.begin(), actual.end());
        QCOMPARE(actual, numbers);
    }

    void fieldsAsTheServerKnowsThem_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("declaration"); // label and type
        QTest::newRow("group name, mm twice") << "MucRoomInfo" << 1 << "mucroommname"
                                              << "required string";
        QTest::newRow("group key bundle") << "MucRoomInfo" << 21 << "privateKeyBundle"
                                          << "optional E2EKeysPrivateBundle";
        QTest::newRow("group section version") << "MucRoomSyncResponse" << 5 << "versioncode"
                                               << "required uint64";
        QTest::newRow("signed page length") << "ChatSessionMessageGetRequest" << 3 << "len"
                                            << "required int64";
        QTest::newRow("head index signed 64") << "E2EMessageHead" << 1 << "otkIndex"
                                              << "required int64";
        QTest::newRow("envelope type optional") << "E2EMessage" << 1 << "type"
                                                << "optional E2EType";
        QTest::newRow("envelope head bytes") << "E2EMessage" << 2 << "head"
                                             << "required bytes";
        QTest::newRow("unread count") << "ChangedChatSessionInfo" << 4 << "unReadCount"
                                      << "required uint32";
        QTest::newRow("repeated seqNos") << "ChatMessageDeleteRequest" << 2 << "seqNos"
                                         << "repeated uint64";
        QTest::newRow("sort key float") << "UserPublicSyncResponse" << 21 << "sortNumber"
                                        << "optional float";
        QTest::newRow("subscribed push field 3 text")
            << "ChannelUnSubscribePrecense" << 3 << "channel_inner_id"
            << "required string";
        QTest::newRow("subscribe push field 3 record")
            << "ChannelSubscribePrecense" << 3 << "channelInfo"
            << "required ChannelInfo";
        QTest::newRow("poll status") << "MucVoteInfo" << 8 << "status"
                                     << "required TaskStatus";
        QTest::newRow("descriptor blob") << "AllInfoCheckRequest" << 6 << "file_descriptor_proto"
                                         << "optional bytes";
    }
    void fieldsAsTheServerKnowsThem() {
        QFETCH(QString, type);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, declaration);
        const auto *m = message(type);
        QVERIFY(m);
        const auto *field = m->FindFieldByNumber(number);
        QVERIFY(field);
        QCOMPARE(QString::fromStdString(field->name()), name);
        const char *labels[] = {"", "optional", "required", "repeated"};
        const std::string typeName = field->message_type() ? field->message_type()->name()
                                     : field->enum_type()  ? field->enum_type()->name()
                                                           : field->type_name();
        QCOMPARE(QString::fromLatin1(labels[field->label()]) + ' ' +
                     QString::fromStdString(typeName),
                 declaration);
    }

    void oddNamesAreKept() {
        for (const char *name :
             {"GetUploadTokeRequest", "GetUploadToketResponse", "ChannelSubscribePrecense",
              "ChannelUnSubscribePrecense", "CleanAllMessageForUserPresenece", "DesktopDessionInfo",
              "UserChannleInfoSetRequest", "TaVokCapacityResponse"})
            QVERIFY2(message(QString::fromLatin1(name)), name);
    }

    void enumerationNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("AppPlt OSX") << "OSX" << 4;
        QTest::newRow("MessageContentType File") << "File" << 4;
        QTest::newRow("MessageContentType WebPage") << "WebPage" << 10;
        QTest::newRow("MessageStatus Confirmed") << "Confirmed" << 9;
        QTest::newRow("ChatType BotChat") << "BotChat" << 4;
        QTest::newRow("AppLockType CLOSE_LOCK") << "CLOSE_LOCK" << 3;
        QTest::newRow("McuType VideoMcu") << "VideoMcu" << 1;
        QTest::newRow("E2EType E2E_OPENSSL") << "E2E_OPENSSL" << 1;
        QTest::newRow("VisiblePersonnel ALL") << "ALL" << 2;
        QTest::newRow("SessionEndReason INTERNALUSE") << "INTERNALUSE" << 3;
    }
    void enumerationNumbers() {
        QFETCH(QString, value);
        QFETCH(int, number);
        const auto *v = google::protobuf::DescriptorPool::generated_pool()->FindEnumValueByName(
            "wire." + value.toStdString());
        QVERIFY(v);
        QCOMPARE(v->number(), number);
    }

    void repeatedNumbersAreUnpacked() {
        // Three sequence numbers travel as three tagged varints, not one packed run.
        wire::ChatMessageDeleteRequest request;
        request.set_sessionid("s");
        for (quint64 n : {5, 3, 5}) request.add_seqnos(n);
        const QByteArray bytes = WireTest::bytesOf(request);
        QCOMPARE(bytes, WireTest::hex("0A 01 73 10 05 10 03 10 05"));
        WIRE_COMPARE_DECODE_RAW(bytes, "1: \"s\"\n2: 5\n2: 3\n2: 5");
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
