#pragma once

// Captures everything a client's XMPP trace would write, for tests that prove what does
// (and what does not) reach the log.

#include <QObject>
#include <QStringList>

#include "xmpp/JxClient.h"
#include "xmpp/JxLogger.h"

namespace XmppTest {

struct Trace {
    JxLogger logger;
    QStringList lines;
    explicit Trace(JxClient *client) {
        logger.setLoggingType(JxLogger::SignalLogging);
        QObject::connect(&logger, &JxLogger::message,
                         [this](JxLogger::MessageType, const QString &text) { lines << text; });
        client->setLogger(&logger);
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

} // namespace XmppTest
