#pragma once

// The helper's side of the browser helper's socket, played by python3 without our code:
// a peer driven line by line from the test, and a helper program in a bundle-like folder
// that the server's launch starts. Header-only.

#include "core/settings.h"

#include "servers/OwnedProcess.h"
#include "support/PythonScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace HelperPeer {

constexpr int Wait = 30000;

// Reads commands on its standard input, talks over AF_UNIX and answers each command with
// one line. "frames n" decodes the next n frames itself (Base64, UTF-8) and prints them as
// JSON [[category, name, text], ...]; bytes after them wait for the next command.
const char PeerProgram[] = R"(
import base64, json, os, socket, sys
s = None
pending = b''
def take(n):
    global pending
    got = pending
    while got.count(b';') < n:
        d = s.recv(65536)
        if not d: break
        got += d
    pending = b''
    return got
for line in sys.stdin:
    cmd, _, arg = line.strip().partition(' ')
    if cmd == 'uid':
        os.setgid(int(arg)); os.setuid(int(arg)); print('ok', flush=True)
    elif cmd == 'connect':
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(arg); print('connected', flush=True)
        except OSError:
            s = None; print('refused', flush=True)
    elif cmd == 'send':
        s.sendall(bytes.fromhex(arg)); print('sent', flush=True)
    elif cmd == 'recv':
        print('got ' + take(int(arg)).hex(), flush=True)
    elif cmd == 'frames':
        n = int(arg)
        parts = take(n).split(b';')
        pending = b';'.join(parts[n:])
        out = []
        for f in parts[:n]:
            c, name, payload = f.decode('ascii').split(':')
            out.append([c, name, base64.b64decode(payload, validate=True).decode('utf-8')])
        print('frames ' + json.dumps(out), flush=True)
    elif cmd == 'eof':
        print('eof' if not s.recv(65536) else 'data', flush=True)
    elif cmd == 'close':
        s.close(); s = None; print('closed', flush=True)
)";

class Peer {
public:
    Peer() {
        _process.start(TestSupport::systemPython(),
                       QStringList{QStringLiteral("-c"), QString::fromLatin1(PeerProgram)});
    }
    ~Peer() {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(Wait)) _process.kill();
        _process.waitForFinished();
    }
    // Sends one command and waits for its line while the event loop runs.
    QByteArray command(const QByteArray &line) {
        _process.write(line + '\n');
        for (int i = 0; i < Wait / 10 && !_process.canReadLine(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            _process.waitForReadyRead(0);
            QTest::qWait(1);
        }
        return _process.readLine().trimmed();
    }
    QByteArray connectTo(const QString &name) {
        return command("connect " + QFile::encodeName(name));
    }
    QByteArray send(const QByteArray &bytes) { return command("send " + bytes.toHex()); }
    // The bytes of the next `frames` frames the server wrote.
    QByteArray receive(int frames) {
        const QByteArray line = command("recv " + QByteArray::number(frames));
        return line.startsWith("got ") ? QByteArray::fromHex(line.mid(4)) : QByteArray("?");
    }
    // The next n frames as python decoded them: "category name text" each.
    QStringList frames(int n) {
        const QByteArray line = command("frames " + QByteArray::number(n));
        QStringList out;
        if (!line.startsWith("frames ")) return {QString::fromUtf8(line)};
        for (const QJsonValue &frame : QJsonDocument::fromJson(line.mid(7)).array()) {
            const QJsonArray f = frame.toArray();
            out << f.at(0).toString() + QLatin1Char(' ') + f.at(1).toString() + QLatin1Char(' ') +
                       f.at(2).toString();
        }
        return out;
    }

private:
    TestServers::OwnedProcess _process;
};

// Writes the helper program of a bundle at `bundle` (…/Tessaly.app): a python3 script that
// computes the socket name from its own folder as the real helper does, connects, and runs
// `body` with the connected socket `s`.
inline bool writeHelper(const QString &bundle, const QByteArray &body) {
    const QString folder =
        bundle + QStringLiteral("/Contents/WebBroswer/Lanternix.app/Contents/MacOS");
    if (!QDir().mkpath(folder)) return false;
    QFile helper(folder + QStringLiteral("/Lanternix"));
    if (!helper.open(QIODevice::WriteOnly)) return false;
    helper.write("#!/usr/bin/python3\n"
                 "import hashlib, os, socket\n"
                 "folder = os.path.dirname(os.path.abspath(__file__))\n"
                 "name = '/tmp/' + hashlib.md5(folder.encode()).hexdigest() + "
                 "'-ChannelWebBroswerProcess-" +
                 cGUIDStr().toLatin1() +
                 "'\n"
                 "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                 "s.connect(name)\n" +
                 body);
    helper.close();
    return helper.setPermissions(helper.permissions() | QFile::ExeOwner);
}

} // namespace HelperPeer
