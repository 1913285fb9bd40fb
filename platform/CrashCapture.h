#pragma once

// In-process crash capture. The client starts a handler once and then routes its fatal
// signals to it; a crash leaves one small dump "<id>.dmp" in the folder "completed" of the
// dump database and the process ends by the signal that killed it.
//
// The dump is text, one item per line, and holds no memory, environment or command line:
//   TSDUMP 1
//   signal <number>
//   address 0x<fault address>
//   thread <kernel thread id>
//   base 0x<load address of the executable>
//   <annotation key> <annotation value>      (one line each)
//   frame 0x<return address>                 (one line each, innermost first)
//   end
// A return address minus the base is the address in the executable's own file.

#include <QMap>
#include <QString>
#include <QStringList>

class CrashCaptureClient {
public:
    // Prepares everything a crash needs, so that the signal handler allocates nothing: the
    // folder "<database>/completed", the next dump's identifier and paths, the annotations
    // (keys and values without line breaks), the executable's load address and an alternate
    // signal stack. The handler program, upload address, arguments and restart flag belong
    // to kits that run a separate handler process; here the capture runs in the process
    // itself and they are ignored. False when the folder cannot be made or a second client
    // already started.
    bool StartHandler(const QString &handler, const QString &database, const QString &url,
                      const QMap<QString, QString> &annotations, const QStringList &arguments,
                      bool restartable);
    // Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. False before a
    // successful StartHandler or when a handler cannot be installed.
    bool UseHandler();

    // The identifier the next dump will carry; empty before StartHandler.
    static QString nextDumpId();
};
