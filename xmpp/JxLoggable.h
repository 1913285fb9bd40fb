#pragma once

#include <QObject>
#include <QPointer>

#include "JxLogger.h"

class QChildEvent;

// Base of every XMPP object that logs. It owns no logger: its lines go out as signals,
// and a loggable child passes them on to its loggable parent, up to the client, which
// binds the root to a JxLogger. Each relay is connected once, however often an object
// is re-parented or bound.
class JxLoggable : public QObject {
    Q_OBJECT

public:
    explicit JxLoggable(QObject *parent = nullptr);

    // Connects this object's signals to the logger's slots (once), after disconnecting
    // them from `previous` when given. Either may be null.
    void bindLogger(JxLogger *previous, JxLogger *logger);

    // Whether a line of that type from this object reaches anyone: a bound logger that
    // takes it, or a receiver of the lines other than the relays, on the way up to the
    // client. Lines that cost something to build are built only then.
    bool traces(JxLogger::MessageType type) const;

signals:
    void setGauge(const QString &gauge, double value);
    void logMessage(JxLogger::MessageType type, const QString &msg);
    void updateCounter(const QString &counter, qint64 amount = 1);

protected:
    void debug(const QString &msg) { emit logMessage(JxLogger::DebugMessage, msg); }
    void info(const QString &msg) { emit logMessage(JxLogger::InformationMessage, msg); }
    void warning(const QString &msg) { emit logMessage(JxLogger::WarningMessage, msg); }
    void logReceived(const QString &msg) { emit logMessage(JxLogger::ReceivedMessage, msg); }
    void logSent(const QString &msg) { emit logMessage(JxLogger::SentMessage, msg); }

    void childEvent(QChildEvent *event) override;

private:
    // The logger this object's lines are bound to, if any (see bindLogger).
    QPointer<JxLogger> m_logger;
    static void relay(JxLoggable *child, JxLoggable *parent);
    static void unrelay(JxLoggable *child, JxLoggable *parent);
};
