#pragma once

// What the chat-screen galleries over an account folder share (chat_chatscreengallery,
// chat_pinnergallery): the lines they report on standard output, the commands they read line
// by line from standard input, and the run over the real local storage of the folder.
// Header-only.

#include "app/AppResources.h"
#include "core/logs.h"
#include "core/types.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QDir>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

#include <unistd.h>

namespace Gallery {

inline void report(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// "geometry <name> x y width height", in global coordinates.
inline void reportGeometry(const QString &name, const QWidget *widget) {
    const QPoint global = widget->mapToGlobal(QPoint());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(widget->width())
               .arg(widget->height()));
}

// The program's resources (OpenSSL, the style and animation managers, the built-in media) and
// the real local storage in the account folder, which is made when missing and gets a new map
// at its first use. At the end the user folder closes and the animations stop.
class AccountRun {
public:
    explicit AccountRun(const char *folder) {
        style::startManager();
        anim::startManager();
        _media.initMedia();
        const QString path = QString::fromLocal8Bit(folder);
        QDir().mkpath(path);
        cForceWorkingDir(QDir(path).absolutePath() + QLatin1Char('/'));
        Local::readSettings();
        if (Local::readMap(QByteArray()) == Local::ReadMapFailed) {
            Local::_writeMap(Local::WriteMapNow);
        }
    }
    ~AccountRun() {
        Local::closeUserFolder();
        anim::stopManager();
    }
    AccountRun(const AccountRun &) = delete;
    AccountRun &operator=(const AccountRun &) = delete;

private:
    InitOpenSSL _openssl;
    App::BuiltInMedia _media;
};

// Hands each line of standard input, trimmed, to `onLine` as it comes; the end of the input
// stops the reading.
class InputLines {
public:
    explicit InputLines(std::function<void(const QString &)> onLine) : _onLine(std::move(onLine)) {
        QObject::connect(&_input, &QSocketNotifier::activated, [this] { read(); });
    }

private:
    void read() {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            _input.setEnabled(false);
            return;
        }
        _pending.append(chunk, int(n));
        int end;
        while ((end = _pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(_pending.left(end)).trimmed();
            _pending.remove(0, end + 1);
            _onLine(line);
        }
    }

    QSocketNotifier _input{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray _pending;
    std::function<void(const QString &)> _onLine;
};

} // namespace Gallery
