// libFuzzer target (built only with clang) for the custom IQ payloads as the server sends
// them. The first byte picks the road:
//  - even: the rest is payload text (Base64 of a message of the wire schema) read into the
//    message the next two bytes pick among every message of the schema. The tolerant read
//    never fails; a payload that decodes completely (as a push must) is written back and
//    read again to the same bytes, and its Base64 text decodes to those bytes.
//  - odd: the rest is a reply or push stanza read by the IQ families and the engine, with
//    the server's error JSON read from it; that JSON, written compactly, reads back equal.
// The Base64 reader never gives more bytes than three for every four characters.

#include "protocol/AccountIqs.h"
#include "protocol/FileIqs.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/GroupPropertyIqs.h"
#include "protocol/GroupSwitchIqs.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/tessaly.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const std::vector<const google::protobuf::Descriptor *> &schemaMessages() {
    static const std::vector<const google::protobuf::Descriptor *> messages = [] {
        std::vector<const google::protobuf::Descriptor *> all;
        const auto *umbrella =
            google::protobuf::DescriptorPool::generated_pool()->FindFileByName("tessaly.proto");
        if (!umbrella) std::abort();
        for (int f = 0; f < umbrella->dependency_count(); ++f) {
            const auto *file = umbrella->dependency(f);
            for (int i = 0; i < file->message_type_count(); ++i) {
                all.push_back(file->message_type(i));
                for (int n = 0; n < file->message_type(i)->nested_type_count(); ++n)
                    all.push_back(file->message_type(i)->nested_type(n));
            }
        }
        if (all.empty()) std::abort();
        return all;
    }();
    return messages;
}

void readPayload(const QByteArray &input) {
    if (input.size() < 2) return;
    const auto &messages = schemaMessages();
    const int pick = ((uint8_t(input[0]) << 8) | uint8_t(input[1])) % int(messages.size());
    const QByteArray text = input.mid(2);
    const QByteArray bytes = protobuf::decodeBase64Payload(text);
    if (qint64(bytes.size()) * 4 > qint64(text.size()) * 3 + 3) std::abort();

    const google::protobuf::Message *prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(messages[pick]);
    std::unique_ptr<google::protobuf::Message> message(prototype->New());
    protobuf::detail::parsePartial(*message, bytes);
    protobuf::debugText(*message);
    if (!protobuf::detail::parseWhole(*message, bytes)) return;

    const QByteArray written = protobuf::byteArrayFrom(message.get());
    if (protobuf::decodeBase64Payload(protobuf::base64ByteArrayFrom(message.get())) != written)
        std::abort();
    std::unique_ptr<google::protobuf::Message> again(prototype->New());
    if (!protobuf::detail::parseWhole(*again, written)) std::abort();
    if (protobuf::byteArrayFrom(again.get()) != written) std::abort();
}

void readStanza(const QByteArray &input) {
    QDomDocument doc;
    if (!doc.setContent(input, true)) return;
    QDomElement reply = doc.documentElement();

    QJsonObject error = Xmpp::detail::errorJson(reply);
    QString info;
    qint32 code = -1;
    Xmpp::detail::readServerError(reply, &info, &code);
    if (!error.isEmpty()) {
        const QJsonDocument back =
            QJsonDocument::fromJson(Xmpp::detail::compactJson(error).toUtf8());
        if (!back.isObject() || back.object() != error) std::abort();
    }

    Xmpp::XmppIqManager engine;
    engine.setStanzaWriter([](const JxStanza &) { return true; });
    auto *category = new Xmpp::OrvoCloudCreateCategory(QStringLiteral("n"), 1);
    reply.setAttribute(QStringLiteral("id"), category->id());
    if (!engine.iqRequest(category, Xmpp::XmppCallBack::noCallback(), 10, 1)) std::abort();
    engine.handleStanza(reply);

    Xmpp::OrvoIDSetMessage user;
    user.parse(reply);
    Xmpp::GroupOrvoIDSetMessage group(QStringLiteral("u1_2"));
    group.parse(reply);
    Xmpp::ProtoBufBaseIQ plain;
    plain.parse(reply);
    Xmpp::GroupPublicSwitchIq groupSwitch(QStringLiteral("g1"), true);
    groupSwitch.parse(reply);
    Xmpp::GroupLeaveIq leave(QStringLiteral("g1"));
    leave.parse(reply);
    Xmpp::ChatMsgReqeustIq chat(QStringLiteral("cGF5"));
    chat.parse(reply);
    Xmpp::UserIdSearchableIq searchable;
    searchable.parse(reply);
    Xmpp::UserSettingsIq settings;
    settings.parse(reply);
    Xmpp::joinAllGroupIq joinAll;
    joinAll.parse(reply);
    joinAll.checkSuccess();
    Xmpp::velskResultIq velsk;
    velsk.parse(reply);
    Xmpp::LastActivityIq last(QStringLiteral("u2@im.test"));
    last.parse(reply);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // The engine's request timers need an application; the readers' log lines (refusals, the
    // protobuf library's own) would only slow the run down.
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (data[0] & 1) readStanza(input);
    else readPayload(input);
    return 0;
}
