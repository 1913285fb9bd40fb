// The payload builders and parsers: one table over every builder showing exactly which
// fields it writes (present fields only, in the schema's text form), the byte-exact
// cases, the JSON conversions of articles and share cards, the sync option marker, the
// parse kind of every parser, and the chunk-plan check.

#include "protocol/payloadAccount.h"
#include "protocol/payloadBotChannel.h"
#include "protocol/payloadConfigSync.h"
#include "protocol/payloadFiles.h"
#include "protocol/payloadKeyBundle.h"
#include "protocol/payloadMessageSync.h"
#include "protocol/payloadPollReview.h"
#include "protocol/payloadSearch.h"
#include "protocol/payloadSession.h"
#include "wireTestHelpers.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>

#include <QtTest>

#include <functional>
#include <memory>

using namespace WireTest;
namespace ms = protobuf::messageSync;
namespace cs = protobuf::configSync;
namespace kb = protobuf::KeyBundle;

namespace {

// The present fields of a payload read as the given type, in one line of text form.
QString presentFields(const QByteArray &text, const QString &type) {
    // Looks the type up by its full schema name, so callers pass it without the "wire." prefix.
    // Each failure below returns a short text instead of fields, which then shows up in the failed
    // comparison of the row.
    const auto *descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            "wire." + type.toStdString());
    if (!descriptor) return QStringLiteral("unknown type ") + type;
    // The prototype belongs to the factory and must not be changed or deleted. New() makes a
    // separate empty message of the same concrete type, which the unique_ptr owns.
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    // Strict decoding yields an empty array on any character outside the Base64 alphabet. That
    // parses as a message without fields, so the row fails unless it expects none. The partial
    // parse below accepts missing required fields, so an omission appears as a difference in the
    // text.
    const QByteArray bytes = QByteArray::fromBase64(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!message->ParsePartialFromArray(bytes.constData(), bytes.size()))
        return QStringLiteral("unreadable");
    // Protobuf accepts field numbers it does not know, so a successful parse does not prove that a
    // builder used the right schema. This looks at the outer message; unknown fields inside nested
    // ones are printed by number and break the comparison there.
    if (!message->GetReflection()->GetUnknownFields(*message).empty())
        return QStringLiteral("unknown fields");
    // The printer lists fields by field number, not in the order the builder set them, so the
    // expected texts in the tables follow the schema numbers. UTF-8 escaping is switched so that
    // non-ASCII text stays readable, and the trim removes the space that single-line mode can
    // leave at the end.
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.SetUseUtf8StringEscaping(true);
    std::string out;
    printer.PrintToString(*message, &out);
    return QString::fromStdString(out).trimmed();
}

// Gives every field of the message a value (two entries for a repeated one; nested
// messages filled the same way), so that a reader that drops or
// misreads any field is seen.
void fillEveryField(google::protobuf::Message *message, int depth) {
    using google::protobuf::FieldDescriptor;
    // Reflection lets one function fill any message type. Its setters check the field's type and
    // label and abort on a mismatch, which is why the switch below needs the right call for each
    // C++ type and separate Add and Set calls for repeated and single fields.
    const google::protobuf::Reflection *r = message->GetReflection();
    const google::protobuf::Descriptor *d = message->GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor *f = d->field(i);
        // The field number goes into most values, so two fields of the same type usually differ
        // and a reader that swaps them is caught.
        const int n = f->number();
        // A single field gets one pass and a repeated one two, with k telling the entries apart so
        // that a lost or reordered entry shows.
        for (int k = 0; k < (f->is_repeated() ? 2 : 1); ++k) {
            const bool add = f->is_repeated();
            // Field 3, first entry, becomes "v3.0" followed by a check mark. Its three UTF-8 bytes
            // show whether text beyond ASCII survives.
            const std::string text =
                "v" + std::to_string(n) + "." + std::to_string(k) + "\xe2\x9c\x93";
            switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                // Negative values test the sign: a repeated field 3 holds -3 and -4, a single one
                // -3.
                add ? r->AddInt32(message, f, -n - k) : r->SetInt32(message, f, -n);
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                // The single value needs more than 32 bits: for field 1 it is 4294967296, which a
                // cut to 32 bits would turn into 0. Repeated fields get small negative numbers
                // instead.
                add ? r->AddInt64(message, f, -n - k) : r->SetInt64(message, f, 4294967295LL + n);
                break;
            case FieldDescriptor::CPPTYPE_UINT32:
                // Above the largest signed 32-bit number, 2147483647, yet within the unsigned
                // range, so a detour through a signed int is noticed in wider arithmetic or in
                // text.
                add ? r->AddUInt32(message, f, 4000000000u + n + k)
                    : r->SetUInt32(message, f, 4000000000u + n);
                break;
            case FieldDescriptor::CPPTYPE_UINT64:
                // Counts down from the largest 64-bit value; field 2 as a single field gets
                // 18446744073709551613.
                add ? r->AddUInt64(message, f, ~quint64(0) - n - k)
                    : r->SetUInt64(message, f, ~quint64(0) - n);
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                // Quarters and halves are exact in binary, so these values come back without
                // rounding. Both entries of a repeated field are equal here.
                add ? r->AddFloat(message, f, n + 0.5f) : r->SetFloat(message, f, n + 0.25f);
                break;
            case FieldDescriptor::CPPTYPE_DOUBLE:
                add ? r->AddDouble(message, f, n + 0.5) : r->SetDouble(message, f, n + 0.25);
                break;
            case FieldDescriptor::CPPTYPE_BOOL:
                // A repeated field gets true, then false; a single one gets true, since false
                // would equal the usual default.
                add ? r->AddBool(message, f, k == 0) : r->SetBool(message, f, true);
                break;
            // Picks declared values from the end of the enum. With three values the entries get
            // index 2, then index 1; with one value the remainder keeps the index at 0. The last
            // value is preferred because the first is the usual default.
            case FieldDescriptor::CPPTYPE_ENUM: {
                const auto *e = f->enum_type();
                const auto *value = e->value(e->value_count() - 1 - (k % e->value_count()));
                add ? r->AddEnum(message, f, value) : r->SetEnum(message, f, value);
                break;
            }
            case FieldDescriptor::CPPTYPE_STRING:
                if (f->type() == FieldDescriptor::TYPE_BYTES) {
                    // The explicit length 2 is needed because the literal starts with a zero byte.
                    // 0xFF is never valid UTF-8, so this prefix goes to bytes fields and not to
                    // string fields.
                    const std::string bytes = std::string("\0\xff", 2) + text;
                    add ? r->AddString(message, f, bytes) : r->SetString(message, f, bytes);
                } else {
                    add ? r->AddString(message, f, text) : r->SetString(message, f, text);
                }
                break;
            case FieldDescriptor::CPPTYPE_MESSAGE:
                // The depth limit ends the recursion for message types that contain themselves.
                // The caller starts at 0, so messages down to depth 8 are filled, and at that
                // depth optional and repeated submessages are left out. The nested messages belong
                // to their parent.
                if (depth < 8)
                    fillEveryField(add ? r->AddMessage(message, f) : r->MutableMessage(message, f),
                                   depth + 1);
                else if (f->is_required()) r->MutableMessage(message, f); // present, if thin
                break;
            }
        }
    }
}

// The log handler is a plain function pointer and cannot carry state, so the count lives in a
// global. Whoever reads it must set it to zero before the call being measured.
int protobufLogLines = 0;
// Counts a line of any severity and drops its text, so expected parse complaints do not clutter
// the test output.
void countLogLine(google::protobuf::LogLevel, const char *, int, const std::string &) {
    ++protobufLogLines;
}

// Sets just the two values that the bot sync request is compared on; the other members keep the
// state create() gives them.
QSharedPointer<protobuf::Bot::LocalBotInfo> bot(quint64 version, const QString &innerId) {
    auto info = QSharedPointer<protobuf::Bot::LocalBotInfo>::create();
    info->versionCode = version;
    info->innerID = innerId;
    return info;
}

} // namespace

// Builders are compared through presentFields(), which prints what was written, so a field set
// needlessly fails as surely as a missing one. Parsers go the other way: fillEveryField() makes a
// full message, and the parser must return it unchanged. The remaining slots pin exact bytes,
// empty results and the decision whether an upload reply can be used.
class TestPayloads : public QObject {
    Q_OBJECT

private slots:
    void builders_data() {
        // The builders run while this table is filled, not in builders(), so a crash in one of
        // them stops the test before its first row. The type column names the message that the
        // text is read back as.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fields");

        // ---- sessions and messages ----
        QTest::newRow("sessionMessageSync")
            << ms::sessionMessageSync("u1_u2", 120, -20) << "ChatSessionMessageGetRequest"
            << "sessionId: \"u1_u2\" messageSeqNo: 120 len: -20";
        // An empty id and two zeros still give three fields. The schema tracks presence, so a
        // receiver can tell a zero that was sent from a field that was not.
        QTest::newRow("sessionMessageSync zeros written")
            << ms::sessionMessageSync("", 0, 0) << "ChatSessionMessageGetRequest"
            << "sessionId: \"\" messageSeqNo: 0 len: 0";
        QTest::newRow("messageStatusRequest")
            << ms::messageStatusRequest("u1_u2", 3, 9) << "ChatSessionMessageStatusGetRequest"
            << "sessionId: \"u1_u2\" firstMessageSeqNo: 3 lastMessageSeqNo: 9";
        QTest::newRow("sessionCleanUnread")
            << ms::sessionCleanUnread("u1_u2") << "ChatSessionCleanUnreadRequest"
            << "sessionId: \"u1_u2\"";
        QTest::newRow("sessionDelete") << ms::sessionDelete("u1_u3_4") << "ChatSessionDeleteRequest"
                                       << "sessionId: \"u1_u3_4\"";
        // The numbers go out as given: 5, 3, 5 is neither sorted nor freed of its repeat.
        QTest::newRow("sessionMsgsDelete keeps order and repeats")
            << ms::sessionMsgsDelete("u1_u2", {5, 3, 5}) << "ChatMessageDeleteRequest"
            << "sessionId: \"u1_u2\" seqNos: 5 seqNos: 3 seqNos: 5";
        // Without sessions there is no list entry, but both flags are still written as false, so
        // this payload is not empty.
        QTest::newRow("changedMessageSyncRequest empty, flags false")
            << ms::changedMessageSyncRequest({}, false, false) << "ChangedMessageSyncRequest"
            << "enableChannel: false enableBot: false";
        {
            // These structs are filled by position: session id, first number, last number, unread
            // count. Reordering the members would still compile here and would swap 1, 40 and 7 in
            // the output.
            ms::ChangedMessageSyncInfoData a{"u1_u2", 1, 40, 7};
            ms::ChangedMessageSyncInfoData b{"u1_u5_6", 0, 0, 0};
            // The second session has zeros throughout and still writes its numbers, so zero is not
            // used as a sign to skip a session or a field.
            QTest::newRow("changedMessageSyncRequest two sessions")
                << ms::changedMessageSyncRequest({a, b}, true, true) << "ChangedMessageSyncRequest"
                << "changedSessionList { sessionId: \"u1_u2\" firstMessageSeqNo: 1 "
                   "lastMessageSeqNo: 40 "
                   "unReadCount: 7 } changedSessionList { sessionId: \"u1_u5_6\" "
                   "firstMessageSeqNo: 0 "
                   "lastMessageSeqNo: 0 unReadCount: 0 } enableChannel: true enableBot: true";
        }
        // The negative length must pass through with its sign; the builder neither negates nor
        // clamps it.
        QTest::newRow("groupAttentionMessageGet")
            << ms::groupAttentionMessageGet("u1_u5_6", 99, -10) << "GroupAttentionMessageGetRequest"
            << "sessionId: \"u1_u5_6\" messageSeqNo: 99 len: -10";
        // cancel is written even when false, so setting a mark is stated explicitly and does not
        // rely on a missing field.
        QTest::newRow("attentionMessageManagement cancel false written")
            << ms::attentionMessageManagement("u1_u5_6", {12}, false)
            << "AttentionMessageManagementRequest"
            << "sessionId: \"u1_u5_6\" seqNos: 12 cancel: false";
        QTest::newRow("attentionMessageManagement cancel true")
            << ms::attentionMessageManagement("u1_u5_6", {12, 13}, true)
            << "AttentionMessageManagementRequest"
            << "sessionId: \"u1_u5_6\" seqNos: 12 seqNos: 13 cancel: true";
        QTest::newRow("groupUnconfirmedTopMessageGet")
            << ms::groupUnconfirmedTopMessageGet("u1_u5_6", 0, -30)
            << "GroupUnconfirmedTopMessageGetRequest"
            << "sessionId: \"u1_u5_6\" messageSeqNo: 0 len: -30";
        QTest::newRow("groupTopMessageConfirm")
            << ms::groupTopMessageConfirm("u1_u5_6", {8, 2}) << "GroupTopMessageConfirmRequest"
            << "sessionId: \"u1_u5_6\" seqNos: 8 seqNos: 2";

        // ---- security key, upload token, directory ----
        QTest::newRow("deleteVelskRequest")
            << protobuf::velsk::deleteVelskRequest("u7") << "OfVelskDataRequestForQR"
            << "username: \"u7\"";
        // The query and the delete for the same name give identical payloads of the same type. The
        // payload cannot tell them apart, so the distinction has to travel outside it.
        QTest::newRow("queryVelskRequest")
            << protobuf::velsk::queryVelskRequest("u7") << "OfVelskDataRequestForQR"
            << "username: \"u7\"";
        // The policy is itself JSON inside a string field. The printer escapes its quotes once and
        // the C++ literal escapes them again, hence the triple backslashes; the payload holds the
        // plain JSON.
        QTest::newRow("requestUploadToken")
            << protobuf::uploadVendor::requestUploadToken("{\"scope\":\"b\"}", 43200, "u9",
                                                          wire::ChannelChat, 1024)
            << "GetUploadTokeRequest"
            << "policy: \"{\\\"scope\\\":\\\"b\\\"}\" duration: 43200 receiver: \"u9\" type: "
               "ChannelChat size: 1024";
        QTest::newRow("queryPublicGroup")
            << protobuf::publicPeer::queryPublicGroup(1, 1000, "") << "PublicMucGetRequest"
            << "index: 1 len: 1000 filter: \"\" checkPublicSwitch: true";
        // Same message type as queryPublicGroup, which writes checkPublicSwitch as true without
        // being asked. Here the builder writes false, so choosing the function chooses the switch.
        QTest::newRow("queryGroup switch false written")
            << protobuf::publicPeer::queryGroup(1, 1000, "team") << "PublicMucGetRequest"
            << "index: 1 len: 1000 filter: \"team\" checkPublicSwitch: false";
        // For users the switch is an argument of the caller instead of being fixed by the
        // function.
        QTest::newRow("queryPublicuser")
            << protobuf::publicPeer::queryPublicuser(0, 1000, "li", false) << "PublicUserGetRequest"
            << "index: 0 len: 1000 filter: \"li\" checkPublicSwitch: false";
        QTest::newRow("querySessionFile")
            << protobuf::publicPeer::querySessionFile("u1_u2", wire::File, 24, 24, "")
            << "MessageManagementGetRequest"
            << "sessionId: \"u1_u2\" index: 24 len: 24 msgtype: File filter: \"\"";

        // ---- cloud folder, departments, chunk store ----
        QTest::newRow("createCategory parent 0 written")
            << protobuf::OrvoCloud::createCategory("Docs", 0) << "TavokDirectoryCreateRequest"
            << "name: \"Docs\" parentDirectoryId: 0";
        QTest::newRow("modifyCategory")
            << protobuf::OrvoCloud::modifyCategory(5, "Plans") << "TavokDirectoryModifyRequest"
            << "directoryId: 5 name: \"Plans\"";
        QTest::newRow("deleteCategory")
            << protobuf::OrvoCloud::deleteCategory(5) << "TavokDirectoryDeleteRequest"
            << "directoryId: 5";
        QTest::newRow("queryCategoryMsg") << protobuf::OrvoCloud::queryCategoryMsg(5, 0, 24)
                                          << "TavokMessageDirectoryQueryRequest"
                                          << "directoryId: 5 index: 0 len: 24";
        QTest::newRow("setCategoryMsg")
            << protobuf::OrvoCloud::setCategoryMsg(5, {30, 10}) << "TavokMessageSetRequest"
            << "directoryId: 5 seqNos: 30 seqNos: 10";
        // The filter is accepted but does not reach the payload, while needDepartmentId is set to
        // true although no argument asks for it. A caller who wants filtering must do it on the
        // result.
        QTest::newRow("queryDepartmentPublicUser filter not sent")
            << protobuf::Department::queryDepartmentPublicUser(12, 0, 50, "ignored")
            << "PublicUserDepartmentRequest"
            << "departmentId: 12 needDepartmentId: true index: 0 len: 50";
        // The type is written for channels and bots, and left out for single and group chats: this
        // row has two fields, the channel row below has three. The chat type argument still
        // decides which form is built.
        QTest::newRow("seaweedfs token single: no type")
            << protobuf::CloudFS::requestSeaweedfsUploadToken("u1_u2", 77, wire::SingleChat)
            << "GetSeaweedfsUploadTokenRequest"
            << "sessionId: \"u1_u2\" size: 77";
        QTest::newRow("seaweedfs token group: no type")
            << protobuf::CloudFS::requestSeaweedfsUploadToken("u1_u5_6", 77, wire::GroupChat)
            << "GetSeaweedfsUploadTokenRequest"
            << "sessionId: \"u1_u5_6\" size: 77";
        QTest::newRow("seaweedfs token channel: type 3")
            << protobuf::CloudFS::requestSeaweedfsUploadToken("u1_c1", 77, wire::ChannelChat)
            << "GetSeaweedfsUploadTokenRequest"
            << "sessionId: \"u1_c1\" size: 77 type: ChannelChat";
        QTest::newRow("seaweedfs token bot: type 4")
            << protobuf::CloudFS::requestSeaweedfsUploadToken("u1_b1", 77, wire::BotChat)
            << "GetSeaweedfsUploadTokenRequest"
            << "sessionId: \"u1_b1\" size: 77 type: BotChat";
        QTest::newRow("requestSeaweedfsCapacity")
            << protobuf::CloudFS::requestSeaweedfsCapacity("u1_u1") << "GetSeaweedfsCapacityRequest"
            << "sessionId: \"u1_u1\"";
        // The type comes from the shape of the name, not from an argument: "u1234" gives
        // SingleChat, while "u12_34" with its underscore and "ch88" without the leading 'u' give
        // GroupChat. The text "report" is not written.
        QTest::newRow("requestCloudFile user: SingleChat, no filter")
            << protobuf::CloudFS::requestCloudFile("u1234", 0, 24, "report", wire::SortBySizeDesc)
            << "CapacityManagementGetRequest"
            << "name: \"u1234\" index: 0 len: 24 type: SingleChat sortType: SortBySizeDesc";
        QTest::newRow("requestCloudFile group: GroupChat")
            << protobuf::CloudFS::requestCloudFile("u12_34", 24, 24, "", wire::SortByTimeDesc)
            << "CapacityManagementGetRequest"
            << "name: \"u12_34\" index: 24 len: 24 type: GroupChat sortType: SortByTimeDesc";
        QTest::newRow("requestCloudFile channel: GroupChat")
            << protobuf::CloudFS::requestCloudFile("ch88", 0, 24, "", wire::SortByTimeDesc)
            << "CapacityManagementGetRequest"
            << "name: \"ch88\" index: 0 len: 24 type: GroupChat sortType: SortByTimeDesc";

        // ---- polls and reviews ----
        const QList<protobuf::AttachmentPair> attachments{{"", "http://f/1"}, {"named", ""}};
        // The first attachment has no name and gets the stand-by name "votefile"; the second has
        // no URL and is dropped. One entry therefore remains from a list of two.
        QTest::newRow("createGroupVoteRequest")
            << protobuf::Vote::createGroupVoteRequest("u1_5", "Lunch?", {"Rice", "Noodles"}, 1,
                                                      attachments, wire::ALL)
            << "MucVoteCreateRequest"
            << "mucroomname: \"u1_5\" subject: \"Lunch?\" option_list: \"Rice\" option_list: "
               "\"Noodles\" "
               "max_user_option_count: 1 attachment_list { attachment_url: \"http://f/1\" "
               "attachment_name: \"votefile\" } visible_personnel: ALL";
        // A given attachment name is kept as it is. An empty option list writes no option_list
        // entry at all, and the builder does not reject it.
        QTest::newRow("createGroupVoteRequest named attachment")
            << protobuf::Vote::createGroupVoteRequest("u1_5", "Q", {}, 2, {{"a.pdf", "http://f/a"}},
                                                      wire::ONESELF)
            << "MucVoteCreateRequest"
            << "mucroomname: \"u1_5\" subject: \"Q\" max_user_option_count: 2 attachment_list { "
               "attachment_url: \"http://f/a\" attachment_name: \"a.pdf\" } visible_personnel: "
               "ONESELF";
        QTest::newRow("queryGroupVoteListRequest")
            << protobuf::Vote::queryGroupVoteListRequest("u1_5") << "MucVoteInfoListRequest"
            << "mucroomname: \"u1_5\"";
        QTest::newRow("queryGroupVoteRequest")
            << protobuf::Vote::queryGroupVoteRequest("u1_5", 44) << "MucVoteInfoQueryRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44";
        QTest::newRow("pollerVoteRequest with feedback")
            << protobuf::Vote::pollerVoteRequest("u1_5", 44, "u1", {0, 2}, "good")
            << "MucVoteRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44 my_voted_result { voter: \"u1\" "
               "option_index: 0 "
               "option_index: 2 feedback: \"good\" }";
        // A vote leaves empty feedback out of the payload, unlike a review, which writes it as an
        // empty string. The two builders look alike but must not share this step.
        QTest::newRow("pollerVoteRequest empty feedback not written")
            << protobuf::Vote::pollerVoteRequest("u1_5", 44, "u1", {1}, "") << "MucVoteRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44 my_voted_result { voter: \"u1\" "
               "option_index: 1 }";
        // A null QString counts as empty feedback and is left out too. The voter is written even
        // when empty, and without indexes the nested result still appears.
        QTest::newRow("pollerVoteRequest no indexes, empty voter")
            << protobuf::Vote::pollerVoteRequest("u1_5", 44, "", {}, QString()) << "MucVoteRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44 my_voted_result { voter: \"\" }";
        QTest::newRow("closeVoteRequest")
            << protobuf::Vote::closeVoteRequest("u1_5", 44) << "MucVoteCloseRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44";
        QTest::newRow("deleteVoteRequest")
            << protobuf::Vote::deleteVoteRequest("u1_5", 44) << "MucVoteDeleteRequest"
            << "mucroomname: \"u1_5\" muc_vote_id: 44";
        // Item ids come from the position in the list, starting at 0, so the order given here is
        // what later refers to an item. Scores are text, not numbers. The nameless attachment gets
        // "reviewfile" here instead of the name used for votes.
        QTest::newRow("createGroupReviewRequest")
            << protobuf::Review::createGroupReviewRequest(
                   "u1_5", "Talks", attachments, wire::MUCOWNER_AND_ADMINISTRATOR,
                   {{"Clarity", "10"}, {"Depth", "5"}, {"Style", "3"}})
            << "MucReviewCreateRequest"
            << "mucroomname: \"u1_5\" subject: \"Talks\" attachment_list { attachment_url: "
               "\"http://f/1\" "
               "attachment_name: \"reviewfile\" } visible_personnel: MUCOWNER_AND_ADMINISTRATOR "
               "muc_review_item_list { item_id: 0 name: \"Clarity\" max_score: \"10\" } "
               "muc_review_item_list { item_id: 1 name: \"Depth\" max_score: \"5\" } "
               "muc_review_item_list { item_id: 2 name: \"Style\" max_score: \"3\" }";
        QTest::newRow("queryGroupReviewListRequest")
            << protobuf::Review::queryGroupReviewListRequest("u1_5") << "MucReviewInfoListRequest"
            << "mucroomname: \"u1_5\"";
        QTest::newRow("queryGroupReviewRequest")
            << protobuf::Review::queryGroupReviewRequest("u1_5", 9) << "MucReviewInfoQueryRequest"
            << "mucroomname: \"u1_5\" muc_review_id: 9";
        // When scoring, the caller supplies the item ids, so gaps are allowed: 0 and 2 are sent
        // without 1. Item names and maximum scores are not repeated.
        QTest::newRow("reviewerReviewRequest empty feedback written")
            << protobuf::Review::reviewerReviewRequest("u1_5", 9, "u1", "", {{0, "8"}, {2, "1"}})
            << "MucReviewRequest"
            << "mucroomname: \"u1_5\" muc_review_id: 9 my_reviewed_result { reviewer: \"u1\" "
               "feedback: \"\" "
               "muc_review_item_list { item_id: 0 current_score: \"8\" } "
               "muc_review_item_list { item_id: 2 current_score: \"1\" } }";
        QTest::newRow("closeReviewRequest")
            << protobuf::Review::closeReviewRequest("u1_5", 9) << "MucReviewCloseRequest"
            << "mucroomname: \"u1_5\" muc_review_id: 9";
        QTest::newRow("deleteReviewRequest")
            << protobuf::Review::deleteReviewRequest("u1_5", 9) << "MucReviewDeleteRequest"
            << "mucroomname: \"u1_5\" muc_review_id: 9";

        // ---- call, channels, bots, workspace ----
        QTest::newRow("mcuVideoInviteRequest")
            << protobuf::MCU::mcuVideoInviteRequest("c1", "Sync", {"u2", "u3"}, {"u3"})
            << "McuInviteRequest"
            << "callId: \"c1\" subject: \"Sync\" memberlist: \"u2\" memberlist: \"u3\" pushlist: "
               "\"u3\" "
               "type: VideoMcu";
        // The flag selects the query type: false looks for a part of the name or id, true for an
        // exact match. The filter text itself is the same in both cases.
        QTest::newRow("searchChannelRequest partial")
            << protobuf::Channel::searchChannelRequest("news", false) << "ChannelQueryRequest"
            << "query_type: SubChannelNameOrId filter: \"news\"";
        QTest::newRow("searchChannelRequest exact")
            << protobuf::Channel::searchChannelRequest("news", true) << "ChannelQueryRequest"
            << "query_type: ExactChannelNameOrId filter: \"news\"";
        QTest::newRow("searchChannelByCardRequest")
            << protobuf::Channel::searchChannelByCardRequest("ch1") << "ChannelQueryRequest"
            << "query_type: ChannelInnerIdType filter: \"ch1\"";
        QTest::newRow("subscribeChannel")
            << protobuf::Channel::subscribeChannel("ch1") << "SubscribeChannelRequest"
            << "inner_id: \"ch1\"";
        QTest::newRow("unsubscribeChannel")
            << protobuf::Channel::unsubscribeChannel("ch1") << "UnSubscribeChannelRequest"
            << "inner_id: \"ch1\"";
        QTest::newRow("queryChannelArticleHistoryRequest")
            << protobuf::Channel::queryChannelArticleHistoryRequest("ch1", 10, 20)
            << "ChannelArticleHistoryQueryRequest"
            << "channel_inner_id: \"ch1\" index: 10 len: 20";
        QTest::newRow("queryChannelTopArticleRequest")
            << protobuf::Channel::queryChannelTopArticleRequest(0, 0) << "TopArticleQueryRequest"
            << "index: 0 len: 0";
        // Bots follow the same rule as channels, with their own enum values: false selects the
        // partial query, true the exact one.
        QTest::newRow("searchBotRequest partial")
            << protobuf::Bot::searchBotRequest("help", false) << "BotQueryRequest"
            << "query_type: SubBotNameOrId filter: \"help\"";
        QTest::newRow("searchBotRequest exact")
            << protobuf::Bot::searchBotRequest("help", true) << "BotQueryRequest"
            << "query_type: ExactBotNameOrId filter: \"help\"";
        QTest::newRow("searchBotByCardRequest")
            << protobuf::Bot::searchBotByCardRequest("b1") << "BotQueryRequest"
            << "query_type: BotInnerIdType filter: \"b1\"";
        QTest::newRow("subscribeBot") << protobuf::Bot::subscribeBot("b1") << "SubscribeBotRequest"
                                      << "inner_id: \"b1\"";
        QTest::newRow("unsubscribeBot")
            << protobuf::Bot::unsubscribeBot("b1") << "UnSubscribeBotRequest"
            << "inner_id: \"b1\"";
        // The null pointer in the middle is skipped instead of being followed or sent as an empty
        // entry, so three inputs give two bots. Version 0 is still written.
        QTest::newRow("allBotsInfoSyncRequest")
            << protobuf::Bot::allBotsInfoSyncRequest({bot(3, "b1"), {}, bot(0, "b2")})
            << "AllBotsInfoSyncRequest"
            << "myBot { versioncode: 3 inner_id: \"b1\" } myBot { versioncode: 0 inner_id: \"b2\" "
               "}";
        QTest::newRow("getWorkspaceRequest")
            << protobuf::Workspace::getWorkspaceRequest() << "ExternalApplicationsRequest"
            << "app_plt: OSX";

        // ---- account data ----
        QTest::newRow("userPublicSetNickname empty written")
            << cs::userPublicSetNickname("") << "UserPublicSetRequest"
            << "nickname: \"\"";
        // The arguments are original first, then thumbnail, but the printed order is reversed
        // because the thumbnail has the lower field number. The different URLs make a swap of the
        // two visible.
        QTest::newRow("userPublicSetAvatar original then thumb")
            << cs::userPublicSetAvatar("http://o/big", "http://o/small") << "UserPublicSetRequest"
            << "photo_thumb_url: \"http://o/small\" photo_original_url: \"http://o/big\"";
        // A profile setter writes just the property it is about, and false counts as a value. The
        // other properties stay absent instead of being sent with defaults.
        QTest::newRow("userPublicSetShowNumber")
            << cs::userPublicSetShowNumber(false) << "UserPublicSetRequest"
            << "show_phone_switch: false";
        // The text is two non-ASCII characters of three UTF-8 bytes each. It compares directly
        // because presentFields() leaves UTF-8 unescaped.
        QTest::newRow("userPublicSetDuty")
            << cs::userPublicSetDuty(QString::fromUtf8(u8"\u7ecf\u7406")) << "UserPublicSetRequest"
            << QString::fromUtf8(u8"duty: \"\u7ecf\u7406\"");
        QTest::newRow("userPublicSetLabel")
            << cs::userPublicSetLabel("[\"a\",\"b\"]") << "UserPublicSetRequest"
            << "label: \"[\\\"a\\\",\\\"b\\\"]\"";
        QTest::newRow("userPublicSetScreenshotPunish")
            << cs::userPublicSetScreenshotPunish(true) << "UserPublicSetRequest"
            << "screenshot_punish: true";
        QTest::newRow("userPublicSetOrvoID")
            << cs::userPublicSetOrvoID("li.wei") << "UserPublicSetRequest"
            << "orvoid: \"li.wei\"";
        // Department 0 is sent like any other number and is not taken to mean that nothing was
        // chosen.
        QTest::newRow("userPublicSetRequestDepartment")
            << cs::userPublicSetRequestDepartment(0) << "UserPublicSetRequest"
            << "departmentId: 0";
        QTest::newRow("userPublicSetRequestDepartmentGroup")
            << cs::userPublicSetRequestDepartmentGroup("QA") << "UserPublicSetRequest"
            << "group: \"QA\"";
        QTest::newRow("audoAddUser") << cs::audoAddUser("u55") << "AddFriendRequest"
                                     << "username: \"u55\"";
        // The group setters pair the room name with the one property being changed, so two
        // settings can be sent in separate requests without touching each other.
        QTest::newRow("groupNicknameSet")
            << cs::groupNicknameSet("u1_5", "Team") << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" subject: \"Team\"";
        QTest::newRow("groupOrvoIDSet")
            << cs::groupOrvoIDSet("u1_5", "team1") << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" orvoid: \"team1\"";
        QTest::newRow("groupScreenshotPunishSet")
            << cs::groupScreenshotPunishSet("u1_5", false) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" screenshot_punish: false";
        QTest::newRow("groupMemberSendTopMessageSet")
            << cs::groupMemberSendTopMessageSet("u1_5", true) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" memberSendTopMessage: true";
        QTest::newRow("groupVoiceOnlyModeSet")
            << cs::groupVoiceOnlyModeSet("u1_5", true) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" only_audio: true";
        QTest::newRow("groupMembersMutedModeSet")
            << cs::groupMembersMutedModeSet("u1_5", true) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" only_owner_voice: true";
        QTest::newRow("groupAutoRequestAgree")
            << cs::groupAutoRequestAgree("u1_5", false) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" autoRequestAgree: false";
        QTest::newRow("groupMemberHide")
            << cs::groupMemberHide("u1_5", true) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" memberHide: true";
        // An empty repeated field looks the same on the wire as one that was never set, so a
        // separate flag has to say that the manager list is empty.
        QTest::newRow("groupManager none")
            << cs::groupManager("u1_5", {}) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" emptyMucroomManagers: true";
        // With managers present the flag is written as false, and the names follow in the order
        // given, not sorted.
        QTest::newRow("groupManager two")
            << cs::groupManager("u1_5", {"u9", "u3"}) << "MucRoomSetPropertiesRequest"
            << "mucroommname: \"u1_5\" emptyMucroomManagers: false mucroomManagers: \"u9\" "
               "mucroomManagers: \"u3\"";
        {
            // A new SyncOption starts with the marker in each slot, meaning that the item is not
            // requested. Storing 0 requests friends from version 0, so zero must never be used for
            // switching an item off.
            cs::SyncOption option;
            option[cs::SyncFriends] = 0;
            QTest::newRow("syncRequestWithVersion friends 0 only")
                << cs::syncRequestWithVersion(option) << "AllSyncRequest"
                << "friends_sync_request { versioncode: 0 }";
            // Gives slot i the version i * 10, so the expected text shows which submessage each
            // slot feeds: slot 0 is the own public data, slot 3 friends with 30, slot 6 global
            // parameters with 60. Overwriting all slots also lets the option be reused from the
            // row before.
            for (int item = 0; item < cs::SyncItemCount; ++item)
                option.version[item] = quint64(item) * 10;
            QTest::newRow("syncRequestWithVersion all seven")
                << cs::syncRequestWithVersion(option) << "AllSyncRequest"
                << "my_public_sync { versioncode: 0 } my_private_sync { versioncode: 10 } "
                   "orvo_pondra_sync { versioncode: 20 } friends_sync_request { versioncode: 30 } "
                   "mucrooms_sync_request { versioncode: 40 } channels_sync { versioncode: 50 } "
                   "global_params_sync { versioncode: 60 }";
        }
        // This is 2^64 - 2, one below the marker. It must pass as an unsigned number; a signed
        // conversion would make it -2.
        QTest::newRow("singleSyncRequestWithVersion channels")
            << cs::singleSyncRequestWithVersion(18446744073709551614ULL, cs::SyncChannels)
            << "AllSyncRequest"
            << "channels_sync { versioncode: 18446744073709551614 }";
        QTest::newRow("singleSyncRequestWithVersion own profile")
            << cs::singleSyncRequestWithVersion(5, cs::SyncMyPublic) << "AllSyncRequest"
            << "my_public_sync { versioncode: 5 }";
    }
    void builders() {
        QFETCH(QByteArray, text);
        QFETCH(QString, type);
        QFETCH(QString, fields);
        // An empty text would decode to a message without fields, so it is ruled out first to give
        // a clearer failure. The newline check pins the payload to a single line.
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.contains('\n'));
        QCOMPARE(presentFields(text, type), fields);
    }

    // These inputs leave nothing to send, and the builders say so with an empty byte array rather
    // than a payload without fields. A caller can test isEmpty() before sending.
    void emptyPayloads_data() {
        QTest::addColumn<QByteArray>("text");
        // Left untouched, so each slot still holds the marker and no submessage is built.
        cs::SyncOption markers;
        QTest::newRow("default SyncOption") << cs::syncRequestWithVersion(markers);
        // The marker means "not requested" here as well, although the item is named explicitly.
        QTest::newRow("single sync with the marker")
            << cs::singleSyncRequestWithVersion(18446744073709551615ULL, cs::SyncFriends);
        // Valid items run from 0 to 6, so 7 is the first value past the end. Like -1 below, it can
        // arrive through a cast and must yield an empty result instead of selecting some other
        // item.
        QTest::newRow("single sync item 7")
            << cs::singleSyncRequestWithVersion(1, cs::configSyncItem(7));
        QTest::newRow("single sync item -1")
            << cs::singleSyncRequestWithVersion(1, cs::configSyncItem(-1));
        QTest::newRow("articles []") << ms::channelArticles("[]");
        // Text that is not JSON and JSON that is not an array are treated like an empty array; no
        // error is reported. The single object in the next row is not taken as a list of one.
        QTest::newRow("articles not JSON") << ms::channelArticles("not json");
        QTest::newRow("articles object") << ms::channelArticles("{\"article_id\":\"a\"}");
        QTest::newRow("bots none") << protobuf::Bot::allBotsInfoSyncRequest({});
        // Null entries are skipped before the emptiness check counts, so a list holding nothing
        // but null gives the same result as an empty list.
        QTest::newRow("bots only null") << protobuf::Bot::allBotsInfoSyncRequest({{}});
    }
    void emptyPayloads() {
        QFETCH(QByteArray, text);
        QVERIFY(text.isEmpty());
    }

    void syncMarkerIsAllBits() {
        const cs::SyncOption option;
        // 18446744073709551615 is 2^64 - 1, the value that -1 has as an unsigned 64-bit number.
        // The comparison has to be unsigned for the same reason.
        for (quint64 slot : option.version) QCOMPARE(slot, quint64(18446744073709551615ULL));
        cs::SyncOption friendsOnly;
        friendsOnly[cs::SyncFriends] = 0;
        const QByteArray bytes = QByteArray::fromBase64(cs::syncRequestWithVersion(friendsOnly));
        // 22 is field 4 with a length, 02 the length, and 08 00 the version field holding zero.
        // Nothing precedes or follows it, so the six untouched slots add no bytes.
        QCOMPARE(bytes, hex("22 02 08 00"));
        WIRE_COMPARE_DECODE_RAW(bytes, "4 {\n  1: 0\n}");
        // One below the marker is a version like any other.
        const QByteArray below = QByteArray::fromBase64(
            cs::singleSyncRequestWithVersion(18446744073709551614ULL, cs::SyncGlobalParams));
        // Slot numbers do not map to field numbers by adding one throughout: friends are slot 3
        // and field 4, while global parameters are slot 6 and field 8. A loop that computes the
        // field from the slot would go wrong here.
        WIRE_COMPARE_DECODE_RAW(below, "8 {\n  1: 18446744073709551614\n}");
    }

    void deleteSessionBytesEqualCleanUnread() {
        // Both requests hold nothing but the session id in field 1. As with the delete and query
        // pair in the table, the payload does not show which action is meant.
        QCOMPARE(ms::sessionDelete("u1_u2_3"), ms::sessionCleanUnread("u1_u2_3"));
        // 0A is field 1 with a length, and 05 counts the characters of "u1_u2".
        QCOMPARE(QByteArray::fromBase64(ms::sessionDelete("u1_u2")), hex("0A 05") + "u1_u2");
    }

    void changedSyncWithOnlyFlagsIsNotEmpty() {
        const QByteArray bytes =
            QByteArray::fromBase64(ms::changedMessageSyncRequest({}, false, false));
        // Fields 2 and 3, each a tag and a zero byte. These four bytes are the difference between
        // an empty session list, which is still sent, and the builders that return nothing.
        QCOMPARE(bytes, hex("10 00 18 00"));
        WIRE_COMPARE_DECODE_RAW(bytes, "2: 0\n3: 0");
    }

    void articles_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("fields");
        // The five text fields that an article writes even when its JSON lacks them. channel_name
        // is written as well but is missing from this string, because update_time prints between
        // it and the rest when present; the rows append both themselves.
        const QString base =
            QStringLiteral("article_id: \"\" channel_inner_id: \"\" title: \"\" digest: \"\" "
                           "title_img_key: \"\"");
        QTest::newRow("full")
            << "[{\"article_id\":\"a1\",\"channel_inner_id\":\"ch\",\"title\":\"T\","
               "\"digest\":\"D\",\"title_img_key\":\"k\",\"update_time\":1700000000,"
               "\"channel_name\":\"News\"}]"
            << "articles { article_id: \"a1\" channel_inner_id: \"ch\" title: \"T\" "
               "digest: \"D\" title_img_key: \"k\" update_time: 1700000000 "
               "channel_name: \"News\" }";
        // A time of 0 is left out instead of being written as zero, and null below is treated the
        // same way. This is the one field of an article that can be absent.
        QTest::newRow("update_time 0") << "[{\"update_time\":0}]"
                                       << "articles { " + base + " channel_name: \"\" }";
        QTest::newRow("update_time null") << "[{\"update_time\":null}]"
                                          << "articles { " + base + " channel_name: \"\" }";
        // Digits given as text are converted to a number, so "42" and 42 are equally good for the
        // time.
        QTest::newRow("update_time digits text")
            << "[{\"update_time\":\"42\"}]"
            << "articles { " + base + " update_time: 42 channel_name: \"\" }";
        // The unknown key disappears without stopping the conversion. The spaces around the title
        // stay, unlike in a share card, where the surrounding white space is removed.
        QTest::newRow("allow_forwarding never written")
            << "[{\"allow_forwarding\":true,\"title\":\" spaced \"}]"
            << "articles { article_id: \"\" channel_inner_id: \"\" title: \" spaced \" digest: "
               "\"\" "
               "title_img_key: \"\" channel_name: \"\" }";
        // The text fields do not convert numbers: a title of 5 becomes empty, not "5".
        QTest::newRow("non-string value empty") << "[{\"title\":5}]"
                                                << "articles { " + base + " channel_name: \"\" }";
        // The element 7 is not an object, yet it gives an article with empty texts rather than
        // being skipped. The result therefore has as many articles as the array has elements, in
        // the same order.
        QTest::newRow("non-object element, order kept")
            << "[7,{\"article_id\":\"b\"}]"
            << "articles { " + base +
                   " channel_name: \"\" } articles { article_id: \"b\" "
                   "channel_inner_id: \"\" title: \"\" digest: \"\" title_img_key: \"\" "
                   "channel_name: \"\" }";
    }
    void articles() {
        QFETCH(QString, json);
        QFETCH(QString, fields);
        const QByteArray text = ms::channelArticles(json);
        QCOMPARE(presentFields(text, "Articles"), fields);
        // and the reader takes the same text back
        QCOMPARE(ms::channelArticlesFrom(text).SerializeAsString(),
                 QByteArray::fromBase64(text).toStdString());
    }

    void shareCard() {
        // {} gives seven present, empty strings: 14 bytes.
        const QByteArray empty = ms::shareBeans("{}");
        // The tags 0A, 12, 1A, 22, 2A, 32 and 3A are fields 1 to 7 as strings, each followed by a
        // zero length.
        QCOMPARE(QByteArray::fromBase64(empty), hex("0A 00 12 00 1A 00 22 00 2A 00 32 00 3A 00"));
        // Also pins the Base64 form: 14 bytes leave two over after four groups of three, so the
        // text has 20 characters and ends with one padding sign.
        QCOMPARE(empty, hex("0A 00 12 00 1A 00 22 00 2A 00 32 00 3A 00").toBase64());
        WIRE_COMPARE_DECODE_RAW(QByteArray::fromBase64(empty),
                                "1: \"\"\n2: \"\"\n3: \"\"\n4: \"\"\n5: \"\"\n6: \"\"\n7: \"\"");
        // Unreadable JSON and an array give the same card as {}. A share card is thus never an
        // empty payload here, while channelArticles() returns nothing for the same bad text.
        QCOMPARE(ms::shareBeans("not json"), empty);
        QCOMPARE(ms::shareBeans("[1,2]"), empty);

        // The values carry edge cases: spaces around the app id, an escaped tab and line break
        // around the title, and a zero character inside the app name.
        const QString json = QStringLiteral(
            "{\"ov_share_app_id\":\" app1 \",\"ov_share_web_des\":\"Desc\",\"ov_share_web_title\":"
            "\"\\tTitle\\n\",\"ov_share_app_icon\":\"http://i/icon\",\"ov_share_web_url\":\"http://"
            "w\","
            "\"ov_share_app_name\":\"App\\u0000tail\",\"ov_share_web_thumb\":\"http://i/thumb\"}");
        const QByteArray text = ms::shareBeans(json);
        // Surrounding white space is trimmed, and the app name ends at the zero character, so
        // "tail" is lost. The icon goes into webLogoUrl and the web thumbnail into appSmallIcon,
        // which is not what the field names suggest; both directions must keep this mapping.
        QCOMPARE(presentFields(text, "OVWebShare"),
                 QStringLiteral("webUrl: \"http://w\" title: \"Title\" description: \"Desc\" "
                                "webLogoUrl: \"http://i/icon\" appId: \"app1\" appName: \"App\" "
                                "appSmallIcon: \"http://i/thumb\""));
        // The reader gets the icon back from webLogoUrl and the thumbnail from appSmallIcon.
        const wire::OVWebShare read = ms::shareBeanParseFrom(text);
        QCOMPARE(read.weblogourl(), std::string("http://i/icon"));
        QCOMPARE(read.appsmallicon(), std::string("http://i/thumb"));
    }

    void parseKinds() {
        // An empty payload lacks every required field: strict parsers make the library
        // log one line, tolerant ones stay silent. Either way the result has no field.
        // A payload with every field of the parser's message (wrapped and padded with
        // noise) reads back whole, and then no parser logs anything.
        struct Row {
            // Identifies the parser in a failure message, since all rows share the same checks in
            // one loop.
            const char *name;
            // The parsers return different message types by value. Wrapping each in a function
            // that returns the common base class lets one loop handle them all.
            std::function<std::unique_ptr<google::protobuf::Message>(const QByteArray &)> parse;
            // True for a parser that makes the library check required fields and log when some are
            // missing, false for one that reads partially and stays silent.
            bool strict;
        };
// #fn turns the parser's name into the row name. decltype(m) is the concrete message type, so the
// result is moved to the heap without naming that type in the row, and the unique_ptr then holds
// it through its base class.
#define ROW(fn, strict)                                                                            \
    Row {                                                                                          \
#fn,                                                                                \
        [](const QByteArray &t) {                                                           \
            auto m = fn(t);                                                                 \
            return std::unique_ptr<google::protobuf::Message>(new decltype(m)(std::move(m))); \
        },                                                                                  \
        strict              \
    }
        // A parser that is added needs a row here with its kind; changing a parser between strict
        // and partial parsing needs the flag changed too. The loop feeds Base64 text, so a reader
        // of raw bytes such as e2eMessageHeadFrom does not fit this table.
        const Row rows[] = {
            ROW(ms::chatSessionMessageResponseFrom, false),
            ROW(ms::messageStatusResponseFrom, false),
            ROW(ms::chatSessionCleanUnreadResponseFrom, false),
            ROW(ms::chatsessionDeleteResponseFrom, false),
            ROW(ms::chatMessageDeleteResponseFrom, false),
            ROW(ms::changedMessageSyncResponseFrom, true),
            ROW(ms::groupAttentionMessageGetResponseFrom, false),
            ROW(ms::groupUnconfirmedTopMessageGetResponseFrom, false),
            ROW(ms::chatSessionCleanUnreadPresenceFrom, false),
            ROW(ms::chatsessionDeletePresenceFrom, false),
            ROW(ms::chatMessageDeletePresenceFrom, false),
            ROW(ms::cleanAllMessageForUserPreseneceFrom, false),
            ROW(ms::attentionMessageManagementPresenceFrom, false),
            ROW(ms::groupTopMessageConfirmPresenceFrom, false),
            ROW(ms::channelArticlesFrom, false),
            ROW(ms::shareBeanParseFrom, false),
            ROW(protobuf::velsk::queryVelskResponseFrom, true),
            ROW(protobuf::uploadVendor::requestUploadTokenResponseFrom, true),
            ROW(protobuf::publicPeer::publicGroupResponseFrom, true),
            ROW(protobuf::publicPeer::publicUserResponseFrom, true),
            ROW(protobuf::publicPeer::messageManagementGetRequestFrom, true),
            ROW(protobuf::login::EndSessionInfoFrom, true),
            ROW(protobuf::OrvoCloud::createCategoryResponseFrom, true),
            ROW(protobuf::OrvoCloud::queryCategoryResponseFrom, true),
            ROW(protobuf::OrvoCloud::modifyCategoryResponseFrom, true),
            ROW(protobuf::OrvoCloud::deleteCategoryResponseFrom, true),
            ROW(protobuf::OrvoCloud::queryCategoryMsgResponseFrom, true),
            ROW(protobuf::Department::publicUserDepartmentResponseFrom, true),
            ROW(protobuf::CloudFS::requestSeaweedfsUploadTokenResponseFrom, true),
            ROW(protobuf::CloudFS::requestSeaweedfsCapacityResponseFrom, true),
            ROW(protobuf::CloudFS::requestCloudFileResponseFrom, true),
            ROW(protobuf::Vote::groupVoteMessageInfoFrom, true),
            ROW(protobuf::Vote::createGroupVoteResponseFrom, true),
            ROW(protobuf::Vote::queryGroupVoteListResponseFrom, true),
            ROW(protobuf::Vote::queryGroupVoteResponseFrom, true),
            ROW(protobuf::Vote::pollerVoteResponseFrom, true),
            ROW(protobuf::Vote::closeVoteResponseFrom, true),
            ROW(protobuf::Vote::deleteVoteResponseFrom, true),
            ROW(protobuf::Review::groupReviewMessageInfoFrom, true),
            ROW(protobuf::Review::createGroupReviewResponseFrom, true),
            ROW(protobuf::Review::queryGroupReviewListResponseFrom, true),
            ROW(protobuf::Review::queryGroupReviewResponseFrom, true),
            ROW(protobuf::Review::reviewerReviewResponseFrom, true),
            ROW(protobuf::Review::closeReviewResponseFrom, true),
            ROW(protobuf::Review::deleteReviewResponseFrom, true),
            ROW(protobuf::Channel::channelQueryResponseFrom, false),
            ROW(protobuf::Channel::subscribeChannelResponseFrom, true),
            ROW(protobuf::Channel::unsubscribeChannelResponseFrom, true),
            ROW(protobuf::Channel::channelUnSubscribePrecenseFrom, true),
            ROW(protobuf::Channel::channelArticleHistoryQueryResponseFrom, false),
            ROW(protobuf::Channel::channelTopArticleQueryResponseFrom, false),
            ROW(protobuf::Bot::allBotsInfoSyncResponse, false),
            ROW(protobuf::Bot::botQueryResponse, false),
            ROW(protobuf::Bot::subscribeBotResponseFrom, false),
            ROW(protobuf::Bot::unSubscribeBotResponseFrom, false),
            ROW(protobuf::Bot::botInfoUpdatePresence, false),
            ROW(protobuf::Bot::botSubscribePresence, false),
            ROW(protobuf::Bot::botUnSubscribePresence, false),
            ROW(protobuf::Workspace::getWorkspaceResponseFrom, false),
            ROW(cs::syncResponseFrom, false),
            ROW(cs::userPublicPresenceFrom, false),
            ROW(cs::userPrivateResponseFrom, false),
            ROW(cs::mucRoomUpdatePresenceMessageFrom, true),
            ROW(cs::subscribedMessageFrom, true),
            ROW(cs::userPublicSetResponseFrom, true),
            ROW(cs::mucroomSetPropertiesResponseFrom, true),
            ROW(cs::mucroomBasicInfoResponseFrom, true),
            ROW(cs::userBasicInfoResponseFrom, true),
            ROW(kb::friendE2EKeyBundleQueryResponseFrom, false),
            ROW(kb::mucroomE2EKeyBundleQueryResponseFrom, false),
            ROW(kb::e2eKeyBundleQueryResponseFrom, false),
            ROW(kb::e2eKeysPublicBundleFrom, false),
            ROW(kb::e2eKeysPrivateBundle, false),
            ROW(kb::e2eMessageFrom, false),
        };
#undef ROW
        // The handler is global to the library. The call returns the one it replaces, which has to
        // be kept so that it can be put back after the loop.
        google::protobuf::LogHandler *previous = google::protobuf::SetLogHandler(&countLogLine);
        for (const Row &row : rows) {
            // Cleared before each measured call, so the count belongs to this one parse.
            protobufLogLines = 0;
            const std::unique_ptr<google::protobuf::Message> empty = row.parse(QByteArray());
            // A size of zero proves that no field was set, not even one with a default value.
            QVERIFY2(empty->ByteSizeLong() == 0, row.name);
            // Exactly one line is expected from a strict parser, so a second attempt to parse,
            // which would log again, fails too.
            QVERIFY2(protobufLogLines == (row.strict ? 1 : 0), row.name);

            // New() creates another empty message of the same concrete type, so the loop needs no
            // type name. The result of the first parse serves as its pattern.
            std::unique_ptr<google::protobuf::Message> sample(empty->New());
            fillEveryField(sample.get(), 0);
            QByteArray noisy = protobuf::base64ByteArrayFrom(sample.get());
            // Works from the end towards the start, so an insertion does not shift the positions
            // still to come. For a text of 40 characters it inserts " =" at 32, CR LF at 24, " ="
            // at 16 and CR LF at 8. The parser must skip white space and padding signs in the
            // middle of the text.
            for (int at = noisy.size() - 8; at > 0; at -= 8)
                noisy.insert(at, at % 16 ? "\r\n" : " =");
            protobufLogLines = 0;
            const std::unique_ptr<google::protobuf::Message> read = row.parse(noisy);
            // The partial form is used because the depth limit in fillEveryField() can leave deep
            // messages incomplete, and the ordinary form would check required fields. The
            // comparison covers each field down to that depth.
            QVERIFY2(read->SerializePartialAsString() == sample->SerializePartialAsString(),
                     row.name);
            // With the required fields present a strict parser has nothing to report, and noise in
            // the Base64 text must not cause a complaint either.
            QVERIFY2(protobufLogLines == 0, row.name);
        }
        google::protobuf::SetLogHandler(previous);
    }

    void strictParserKeepsWhatItRead() {
        // A reply without its required result, read strictly: result absent, versioncode kept.
        wire::MucRoomSetPropertiesResponse reply;
        // Leaves the required result unset on purpose, so this is the one field the message
        // carries.
        reply.set_versioncode(12);
        // Installed before the arguments are evaluated, so it also catches a complaint about
        // serializing the incomplete reply. The count is not checked here; the handler just keeps
        // the output quiet.
        google::protobuf::LogHandler *previous = google::protobuf::SetLogHandler(&countLogLine);
        const auto read =
            cs::mucroomSetPropertiesResponseFrom(protobuf::base64ByteArrayFrom(&reply));
        google::protobuf::SetLogHandler(previous);
        // Since a strict parser hands back a partly filled message, callers must test has_result()
        // before using the return code; an absent result would read as the default value.
        QVERIFY(!read.has_result());
        QVERIFY(read.has_versioncode());
        QCOMPARE(read.versioncode(), quint64(12));
    }

    void chunkPlan_data() {
        QTest::addColumn<int>("code"); // -1: no result
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("publicUrl");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<bool>("usable");
        QTest::newRow("usable") << 0 << "3,01"
                                << "10.0.0.1:8080" << QStringList{"3,02", "3,03", "3,04"} << true;
        // A reply without chunks is accepted: the fid and the public address are enough, and the
        // plan gets an empty chunk list.
        QTest::newRow("no chunks") << 0 << "3,01"
                                   << "10.0.0.1:8080" << QStringList{} << true;
        QTest::newRow("empty middle chunk refused")
            << 0 << "3,01"
            << "10.0.0.1:8080" << QStringList{"3,02", "", "3,04"} << false;
        // The position of the empty id makes no difference. One empty entry refuses the whole
        // reply; skipping it would move later ids forward, so that in the row above "3,04" would
        // become the second chunk instead of the third.
        QTest::newRow("empty last chunk refused") << 0 << "3,01"
                                                  << "h" << QStringList{"3,02", ""} << false;
        QTest::newRow("no result") << -1 << "3,01"
                                   << "h" << QStringList{"3,02"} << false;
        // The other values are all usable here, so the code alone must cause the refusal. An
        // upload plan is not built from a reply that reports a failure.
        QTest::newRow("failure code") << 4 << "3,01"
                                      << "h" << QStringList{"3,02"} << false;
        // An empty fid or public address is refused like a missing one; in both rows the field is
        // present on the wire with no content.
        QTest::newRow("empty fid") << 0 << ""
                                   << "h" << QStringList{"3,02"} << false;
        QTest::newRow("empty publicUrl") << 0 << "3,01"
                                         << "" << QStringList{"3,02"} << false;
    }
    void chunkPlan() {
        QFETCH(int, code);
        QFETCH(QString, fid);
        QFETCH(QString, publicUrl);
        QFETCH(QStringList, chunks);
        QFETCH(bool, usable);
        wire::GetSeaweedfsUploadTokenResponse reply;
        // A code of -1 stands for a reply whose result is absent, which is not the same as a
        // result with code 0.
        if (code >= 0) {
            reply.mutable_result()->set_return_code(quint32(code));
            reply.mutable_result()->set_description("d");
        }
        reply.set_fid(fid.toStdString());
        reply.set_publicurl(publicUrl.toStdString());
        // Four MiB, 4194304 bytes. It is the same in each row, so chunk size plays no part in the
        // refusals.
        reply.set_chunksize(4 * 1024 * 1024);
        for (const QString &chunk : chunks) reply.add_chunkfidlist(chunk.toStdString());
        // The reply goes through Base64 and the real parser before the check, so the row with no
        // result also shows that the strict parser still returns a message the check can work on.
        const auto read = protobuf::CloudFS::requestSeaweedfsUploadTokenResponseFrom(
            protobuf::base64ByteArrayFrom(&reply));

        protobuf::CloudFS::SeaweedfsUploadPlan plan;
        // Filled beforehand for two reasons: a usable reply must replace this entry rather than
        // append to it, and a refused one must leave it alone.
        plan.chunkFids = QStringList{"stale"};
        QCOMPARE(protobuf::CloudFS::seaweedfsUploadPlanFrom(read, &plan), usable);
        if (usable) {
            QCOMPARE(plan.fid, fid);
            QCOMPARE(plan.publicUrl, publicUrl);
            QCOMPARE(plan.chunkSize, quint64(4 * 1024 * 1024));
            // Chunk ids are compared as a list, so their order must match the reply as well as
            // their content.
            QCOMPARE(plan.chunkFids, chunks);
        } else {
            QCOMPARE(plan.chunkFids, QStringList{"stale"}); // a refused plan fills nothing
        }
    }
};

// A QCoreApplication is enough for these tests, as none of them opens a window. The moc output is
// included below because the class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPayloads)
#include "tst_payloads.moc"
