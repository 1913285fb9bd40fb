#include "servers/ObjectStoreServer.h"

#include "support/PythonScript.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace TestServers {

namespace {

constexpr int kWaitMs = 15000;

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

const ObjectStoreServer::Part *ObjectStoreServer::Request::part(const QString &name) const {
    for (const Part &p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

ObjectStoreServer::~ObjectStoreServer() {
    if (_process.state() != QProcess::NotRunning) {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
}

void ObjectStoreServer::setCertificates(const TestCertificates &certificates) {
    _certificates = certificates;
    _ownCertificates = true;
}

bool ObjectStoreServer::start() {
    if (!_dir.isValid()) return false;
    if (!_ownCertificates) _certificates = TestCertificates::generate(QStringLiteral("127.0.0.1"));
    const QString cert = _dir.filePath(QStringLiteral("cert.pem"));
    const QString key = _dir.filePath(QStringLiteral("key.pem"));
    if (!writeFile(cert, _certificates.leaf.certificatePem) ||
        !writeFile(key, _certificates.leaf.keyPem))
        return false;
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString python = TestSupport::systemPython();
    if (python.isEmpty()) return false;
    QStringList args{QStringLiteral(TESSALY_OBJECT_STORE_SCRIPT), QStringLiteral("--cert"), cert,
                     QStringLiteral("--key"), key};
    if (!_folder.isEmpty()) args << QStringLiteral("--folder") << _folder;
    _process.start(python, args);
    if (!_process.waitForStarted(kWaitMs)) return false;
    QByteArray line;
    if (!waitForLine("port ", &line)) return false;
    _port = quint16(line.mid(5).trimmed().toUInt());
    return _port != 0;
}

QString ObjectStoreServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(_port); }

QString ObjectStoreServer::baseUrl() const { return QStringLiteral("https://") + hostAndPort(); }

qsizetype ObjectStoreServer::readOutput() {
    const QByteArray got = _process.readAllStandardOutput();
    _buffer += got;
    int end;
    while ((end = _buffer.indexOf('\n')) >= 0) {
        const QByteArray line = _buffer.left(end);
        _buffer.remove(0, end + 1);
        if (!line.startsWith("request ")) {
            _lines.append(line);
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(line.mid(8)).object();
        Request r;
        r.method = o.value(QLatin1String("method")).toString();
        r.path = o.value(QLatin1String("path")).toString();
        const QJsonObject headers = o.value(QLatin1String("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.insert(it.key().toLower(), it.value().toString());
        r.body = QByteArray::fromBase64(o.value(QLatin1String("body")).toString().toLatin1());
        for (const QJsonValue &v : o.value(QLatin1String("parts")).toArray()) {
            const QJsonObject p = v.toObject();
            r.parts.append(
                {p.value(QLatin1String("name")).toString(),
                 p.value(QLatin1String("filename")).toString(),
                 p.value(QLatin1String("disposition")).toString(),
                 QByteArray::fromBase64(p.value(QLatin1String("data")).toString().toLatin1())});
        }
        r.status = o.value(QLatin1String("status")).toInt();
        _requests.append(r);
    }
    return got.size();
}

bool ObjectStoreServer::waitForLine(const QByteArray &prefix, QByteArray *line) {
    // The wait runs from the last output, not from the start: a large object's line takes a
    // while to arrive on a loaded machine, and a reply that came after its command gave up
    // would be taken by the next command.
    QElapsedTimer timer;
    timer.start();
    forever {
        if (readOutput() > 0) timer.restart();
        for (int i = 0; i < _lines.size(); ++i) {
            if (_lines.at(i).startsWith(prefix)) {
                if (line) *line = _lines.at(i);
                _lines.removeAt(i);
                return true;
            }
        }
        if (timer.elapsed() > kWaitMs || _process.state() != QProcess::Running) return false;
        _process.waitForReadyRead(100);
    }
}

bool ObjectStoreServer::command(const QJsonObject &command, QByteArray *reply) {
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    if (reply && !waitForLine("object ", reply)) return false;
    return waitForLine("ok", nullptr);
}

bool ObjectStoreServer::setBehaviour(const QString &path, const QJsonObject &rule) {
    QJsonObject c = rule;
    c.insert(QStringLiteral("path"), path);
    return command(c);
}

bool ObjectStoreServer::clearBehaviours() { return command({{QStringLiteral("clear"), true}}); }

bool ObjectStoreServer::recordBodies(bool on) { return command({{QStringLiteral("bodies"), on}}); }

bool ObjectStoreServer::putObject(const QString &path, const QByteArray &data) {
    return command({{QStringLiteral("put"), path},
                    {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}});
}

std::optional<QByteArray> ObjectStoreServer::object(const QString &path) {
    QByteArray line;
    if (!command({{QStringLiteral("get"), path}}, &line)) return std::nullopt;
    const QByteArray payload = line.mid(7).trimmed();
    if (payload == "none") return std::nullopt;
    return QByteArray::fromBase64(payload);
}

QList<ObjectStoreServer::Request> ObjectStoreServer::requests() {
    readOutput();
    return _requests;
}

} // namespace TestServers
