#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QDateTime;

// The XMPP layer's own trace: loggable objects emit their lines, the client relays them
// here, and the logger filters them by type and writes them to a file, to standard
// output or out through a signal. Text reaches it unchanged: callers keep passwords,
// SASL payloads, tokens and keys out of what they log.
//
// File lines are stamped when they are logged and written by a thread of the logger's own,
// in the order they were logged, a few milliseconds later at most and in one write for all
// that came meanwhile: the stream's reading thread gives the trace no more than the copy of
// a line. flush() waits until every line logged before it is in the file.
class JxLogger : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString logFilePath READ logFilePath WRITE setLogFilePath)
    Q_PROPERTY(LoggingType loggingType READ loggingType WRITE setLoggingType)
    Q_PROPERTY(MessageTypes messageTypes READ messageTypes WRITE setMessageTypes)

public:
    enum LoggingType : int { NoLogging = 0, FileLogging = 1, StdoutLogging = 2, SignalLogging = 4 };
    Q_ENUM(LoggingType)

    enum MessageType : int {
        NoMessage = 0,
        DebugMessage = 1,
        InformationMessage = 2,
        WarningMessage = 4,
        ReceivedMessage = 8,
        SentMessage = 16,
        AnyMessage = 31
    };
    Q_ENUM(MessageType)
    Q_DECLARE_FLAGS(MessageTypes, MessageType)
    Q_FLAG(MessageTypes)

    explicit JxLogger(QObject *parent = nullptr);
    ~JxLogger() override;

    // The process-wide logger, made on the first call; it lives until the process ends.
    static JxLogger *getLogger();

    // "<workingDir>DebugLogs/xmpp_<year>_<month>_<day>_<hour>.txt" for a local time, the
    // numbers without leading zeros. The working directory ends in "/".
    static QString traceFilePath(const QString &workingDir, const QDateTime &localTime);

    LoggingType loggingType() const;
    void setLoggingType(LoggingType type);
    QString logFilePath() const;
    void setLogFilePath(const QString &path);
    MessageTypes messageTypes() const;
    void setMessageTypes(MessageTypes types);

    // A line of that type would be written or sent out (the caller may skip building it
    // otherwise).
    bool takes(MessageType type) const {
        return m_loggingType != NoLogging && (m_messageTypes & type) == MessageTypes(type);
    }

    // The name written in a line for a type ("DEBUG", "INFO", ...); empty for others.
    static QString typeName(MessageType type);

    // Returns once every file line logged before the call has been written (or dropped, for
    // a file that cannot be opened).
    void flush();

public slots:
    virtual void setGauge(const QString &gauge, double value);
    virtual void updateCounter(const QString &counter, qint64 amount);
    void log(JxLogger::MessageType type, const QString &text);
    void reopen();

signals:
    void message(JxLogger::MessageType type, const QString &text);

private:
    class FileWriter;

    LoggingType m_loggingType = NoLogging;
    QString m_logFilePath;
    MessageTypes m_messageTypes = AnyMessage;
    // Made with the first file line; it opens the file with the first line it writes.
    std::unique_ptr<FileWriter> m_writer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(JxLogger::MessageTypes)
