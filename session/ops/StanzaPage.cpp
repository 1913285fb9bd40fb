#include "session/ops/StanzaPage.h"

#include "core/logs.h"
#include "session/message/Message.h"
#include "session/sync/StanzaMessages.h"

#include <google/protobuf/repeated_field.h>

namespace Xmpp {
namespace {

// A page's messages are the registry's: a known uid gives its object, a new one is kept in
// the uid cache (not in the chat's history) and written through; messages of the assistant's
// built-in name are filed under the configured assistant.
Message *readIntoRegistry(const QString &xml) {
    StanzaMessageOptions options;
    options.keep = StanzaMessageOptions::Keep::Cache;
    options.writeThrough = true;
    options.renameAssistant = true;
    return storedMessageFromStanza(xml, options).message;
}

StanzaMessageReader &reader() {
    static StanzaMessageReader installed = readIntoRegistry;
    return installed;
}

} // namespace

StanzaMessageReader setStanzaMessageReader(StanzaMessageReader next) {
    StanzaMessageReader previous = std::move(reader());
    reader() = std::move(next);
    return previous;
}

QVector<Message *> pageFromStanzas(const google::protobuf::RepeatedPtrField<std::string> &texts) {
    QVector<Message *> page;
    if (texts.empty()) return page;
    const StanzaMessageReader &read = reader();
    if (!read) {
        LOG_E(
            QStringLiteral("stanza page failed! no message reader, %1 skipped").arg(texts.size()));
        return page;
    }
    page.reserve(texts.size());
    for (const std::string &text : texts)
        if (Message *message = read(QString::fromStdString(text))) page.append(message);
    return page;
}

} // namespace Xmpp
