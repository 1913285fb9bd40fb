#pragma once

// A python3 stand-in of a desktop service on the test's own session bus (SessionBus.h): the
// script under tests/ is started with the file it records its calls into, is ready once it
// printed "ready", and is terminated with this object. Header-only.

#include "servers/OwnedProcess.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QString>

namespace TestSupport {

class BusStandIn {
public:
    ~BusStandIn() { stop(); }

    // `script` relative to the source tree; false when it did not come up.
    bool start(const QString &script, const QString &record) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(systemPython(), {sourceDir() + QLatin1Char('/') + script, record});
        if (!_process.waitForStarted(10000)) return false;
        while (_process.waitForReadyRead(10000)) {
            if (_process.readAll().contains("ready")) return true;
        }
        return false;
    }
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(10000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }

private:
    TestServers::OwnedProcess _process;
};

} // namespace TestSupport
