#include "session/ops/StanzaPage.h"

#include "core/logs.h"

#include <google/protobuf/repeated_field.h>

namespace Xmpp {
namespace {

StanzaMessageReader &reader() {
    static StanzaMessageReader installed;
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
