#pragma once

// The lines a test program reports on its standard output (a gallery run on an X server), read
// as they come. Waits are bounded so that a broken program fails instead of hanging.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace TestSupport {

class ReportedLines {
public:
    explicit ReportedLines(QProcess *process) : _process(process) {}

    // Whether the line came within `waitMs`.
    bool waitFor(const QString &line, int waitMs) {
        QElapsedTimer waited;
        waited.start();
        read();
        while (!_lines.contains(line) && waited.elapsed() < waitMs) {
            _process->waitForReadyRead(100);
            read();
        }
        return _lines.contains(line);
    }
    bool contains(const QString &line) const { return _lines.contains(line); }
    // The first line with the prefix, or an empty text.
    QString starting(const QString &prefix) const {
        for (const QString &line : _lines) {
            if (line.startsWith(prefix)) return line;
        }
        return QString();
    }
    QString all() const { return _lines.join(QLatin1Char('\n')); }

private:
    void read() {
        while (_process->canReadLine())
            _lines << QString::fromLocal8Bit(_process->readLine()).trimmed();
    }

    QProcess *_process;
    QStringList _lines;
};

} // namespace TestSupport
