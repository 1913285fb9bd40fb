#include "JxLogger.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <iostream>

JxLogger::JxLogger(QObject *parent)
    : QObject(parent), m_logFilePath(QStringLiteral("JxClientLog.log")) {
    // Loggables on other threads reach the logger through queued connections.
    qRegisterMetaType<JxLogger::MessageType>("JxLogger::MessageType");
}

JxLogger::~JxLogger() { delete m_file; }

JxLogger *JxLogger::getLogger() {
    static JxLogger *const logger = new JxLogger(nullptr);
    return logger;
}

QString JxLogger::traceFilePath(const QString &workingDir, const QDateTime &localTime) {
    const QDate date = localTime.date();
    return workingDir + QStringLiteral("DebugLogs/xmpp_%1_%2_%3_%4.txt")
                            .arg(date.year())
                            .arg(date.month())
                            .arg(date.day())
                            .arg(localTime.time().hour());
}

JxLogger::LoggingType JxLogger::loggingType() const { return m_loggingType; }

void JxLogger::setLoggingType(LoggingType type) {
    if (type == m_loggingType) return;
    m_loggingType = type;
    reopen();
}

QString JxLogger::logFilePath() const { return m_logFilePath; }

void JxLogger::setLogFilePath(const QString &path) {
    if (path == m_logFilePath) return;
    m_logFilePath = path;
    reopen();
}

JxLogger::MessageTypes JxLogger::messageTypes() const { return m_messageTypes; }
void JxLogger::setMessageTypes(MessageTypes types) { m_messageTypes = types; }

QString JxLogger::typeName(MessageType type) {
    switch (type) {
    case DebugMessage: return QStringLiteral("DEBUG");
    case InformationMessage: return QStringLiteral("INFO");
    case WarningMessage: return QStringLiteral("WARNING");
    case ReceivedMessage: return QStringLiteral("RECEIVED");
    case SentMessage: return QStringLiteral("SENT");
    default: return QString();
    }
}

void JxLogger::setGauge(const QString &, double) {}
void JxLogger::updateCounter(const QString &, qint64) {}

void JxLogger::log(JxLogger::MessageType type, const QString &text) {
    if ((m_messageTypes & type) != MessageTypes(type)) return;

    auto formatted = [&]() -> QString {
        return QDateTime::currentDateTime().toString() + QLatin1Char(' ') + typeName(type) +
               QLatin1Char(' ') + text;
    };
    switch (m_loggingType) {
    case FileLogging: {
        if (!m_file) {
            // A failed open is not retried until reopen, a new path or a new logging type.
            m_file = new QFile(m_logFilePath);
            m_file->open(QIODevice::WriteOnly | QIODevice::Append);
        }
        if (!m_file->isOpen()) return;
        QTextStream stream(m_file);
        stream.setCodec("UTF-8");
        stream << formatted() << '\n';
        stream.flush();
        break;
    }
    case StdoutLogging: std::cout << formatted().toLocal8Bit().constData() << std::endl; break;
    case SignalLogging: emit message(type, text); break;
    default: break;
    }
}

void JxLogger::reopen() {
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
}
