/*
 * Runs a Prosody server on a loopback port out of a folder of its own, and feeds and inspects it
 * through the files in that folder. start() makes the folder, certificates and waiting accounts
 * through prepare(), then picks a port, writes the configuration and launches the program, with
 * new ports if that fails. Accounts and archives are written straight into Prosody's internal
 * storage layout, so they can be seeded before the server runs and changed while it does. m_dir is
 * the state the methods share: until prepare() sets it, accounts are only queued and store reads
 * and writes fail. restart() keeps the folder and the port, so a client can find the same server
 * again.
 */
#include "servers/ProsodyServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace TestServers {

namespace {

// A Lua string literal of text.
QString luaText(const QString &value) { return ProsodyServer::luaString(value.toUtf8()); }

// False when the file cannot be opened or takes fewer bytes than given; what was there before is
// replaced whole.
bool writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(data) == data.size();
}

// Listening on port 0 lets the system choose a free port. The probe closes before the number is
// returned, because Prosody has to bind that port itself. 0 means that no port could be had.
quint16 pickFreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The 200 ms limit keeps one try short, since launch() calls this over and over until the server
// listens. Only the connection counts, nothing is sent, and abort() drops the socket at once.
bool portAccepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

} // namespace

ProsodyServer::ProsodyServer(const QString &domain) : m_domain(domain) {}

// The process ends here, before the members are destroyed, so the server is no longer at work in
// its folder when a temporary one is deleted.
ProsodyServer::~ProsodyServer() { stop(); }

// Looks through PATH for the same program name that launch() starts, so a caller can find out
// beforehand whether start() has a chance.
bool ProsodyServer::isAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty();
}

QString ProsodyServer::contactPeerScript() { return QStringLiteral(TESSALY_CONTACT_PEER_SCRIPT); }

QString ProsodyServer::luaString(const QByteArray &value) {
    // Every byte outside plain letters and digits as a decimal escape.
    QString out = QStringLiteral("\"");
    for (const char c : value) {
        // A plain char may be signed, which would turn bytes from 128 up into negative numbers. As
        // unsigned, the first byte of a UTF-8 "é" is 195 and comes out as \195. The escape is
        // padded to three digits because Lua reads up to three: a newline before the digit 1 gives
        // \0101, which reads back as \010 and then 1.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            u == '_' || u == '-' || u == '.' || u == '/' || u == ' ')
            out += QLatin1Char(c);
        else out += QStringLiteral("\\%1").arg(u, 3, 10, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

// Names a store, user or host the way the storage folders expect it: each UTF-8 byte other than an
// ASCII letter or digit becomes % and two lower-case hex digits. "example.org" becomes
// "example%2eorg" and "a_b" becomes "a%5fb". No slash or dot survives, so a name stays a single
// path component.
QString ProsodyServer::encodeName(const QString &name) {
    QString out;
    for (const char c : name.toUtf8()) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += QLatin1Char(c);
        else out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Empty until prepare() has run, for a fixed folder too, so a non-empty result means that the
// server's files have a place.
QString ProsodyServer::directory() const {
    if (!m_fixedDir.isEmpty()) return m_dir ? m_fixedDir : QString();
    return m_dir ? m_dir->path() : QString();
}

// Follows the data_path that writeConfig() sets, with the encoded host name below it. The two must
// stay in step, or the server would look for its records elsewhere.
QString ProsodyServer::dataHostDir() const {
    return directory() + QStringLiteral("/data/") + encodeName(m_domain);
}

bool ProsodyServer::addAccount(const QString &user, const QString &password,
                               const QString &sessionId) {
    Account account;
    account.user = user;
    account.password = password;
    account.sessionId = sessionId;
    return addAccount(account);
}

// Before prepare() the account only joins the queue, and true means no more than that; a failure
// to write it shows up later as a failed prepare(). Afterwards the whole record is replaced, so a
// field left empty here is gone from an existing account. Queued entries are written in order, so
// the later of two for one user wins.
bool ProsodyServer::addAccount(const Account &account) {
    if (!m_dir) {
        m_pending.append(account);
        return true;
    }
    QString lua = QStringLiteral("{ [\"password\"] = %1;").arg(luaText(account.password));
    if (!account.sessionId.isEmpty())
        lua += QStringLiteral(" [\"session\"] = %1;").arg(luaText(account.sessionId));
    if (!account.code.isEmpty())
        lua += QStringLiteral(" [\"code\"] = %1;").arg(luaText(account.code));
    if (!account.nickname.isEmpty())
        lua += QStringLiteral(" [\"nickname\"] = %1;").arg(luaText(account.nickname));
    if (account.locked) lua += QStringLiteral(" [\"locked\"] = true;");
    lua += QStringLiteral(" }");
    return writeStore(QStringLiteral("accounts"), account.user, lua);
}

// Changes only the session and the code of an existing record and leaves its password and other
// fields as they are. With no folder or no record yet there is nothing to edit, so the whole
// account goes through addAccount().
bool ProsodyServer::setDesktopCode(const Account &account) {
    if (!m_dir) return addAccount(account);
    if (!QFile::exists(storeFile(QStringLiteral("accounts"), account.user)))
        return addAccount(account);
    // The old session and code go, whether or not new ones come.
    QString fields = QStringLiteral(" [\"session\"] = %1;").arg(luaText(account.sessionId));
    // The session is written even when empty, but an empty code leaves no field behind.
    if (!account.code.isEmpty())
        fields += QStringLiteral(" [\"code\"] = %1;").arg(luaText(account.code));
    return replaceAccountFields(account.user, {QStringLiteral("session"), QStringLiteral("code")},
                                fields);
}

// Works on a written record only: an account still waiting in the queue gives false, and its
// queued password stays.
bool ProsodyServer::setPassword(const QString &user, const QString &password) {
    if (!m_dir || !QFile::exists(storeFile(QStringLiteral("accounts"), user))) return false;
    return replaceAccountFields(user, {QStringLiteral("password")},
                                QStringLiteral(" [\"password\"] = %1;").arg(luaText(password)));
}

// Edits the record as text: takes the table out of it, cuts the quoted values of `keys`, puts
// `fields` in and writes it back through writeStore(), which also tells a running server. The keys
// go into a regular expression unescaped, so they must be plain words. Only values in double
// quotes are cut; one such as ["locked"] = true stays.
bool ProsodyServer::replaceAccountFields(const QString &user, const QStringList &keys,
                                         const QString &fields) {
    QFile file(storeFile(QStringLiteral("accounts"), user));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString record = QString::fromUtf8(file.readAll());
    // The record as Prosody or addAccount() writes it: "return { ... };".
    const QRegularExpression table(QStringLiteral("^\\s*return\\s*(\\{.*\\})\\s*;?\\s*$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch whole = table.match(record);
    if (!whole.hasMatch()) return false;
    record = whole.captured(1);
    // A quoted value may hold escaped quotes.
    record.remove(QRegularExpression(
        QStringLiteral("\\[\"(?:%1)\"\\]\\s*=\\s*\"(?:[^\"\\\\]|\\\\.)*\"\\s*[;,]?")
            .arg(keys.join(QLatin1Char('|')))));
    // The captured table begins with its brace, so position 1 is just inside it. With new fields
    // for the session, { ["password"] = "p"; ["session"] = "old"; } loses the old session and
    // becomes { ["session"] = "new"; ["password"] = "p"; } apart from spacing. The new fields end
    // in a semicolon, which parts them from what follows.
    record.insert(1, fields);
    return writeStore(QStringLiteral("accounts"), user, record);
}

// Finds the first place where the key stands in the text and decodes the quoted value after it,
// without running any Lua. No folder, file or key, a value that is not in double quotes and a
// broken string all give an empty result, the same as an empty value does.
QString ProsodyServer::readStoreString(const QString &store, const QString &user,
                                       const QString &key) const {
    if (!m_dir) return QString();
    QFile file(storeFile(store, user));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray record = file.readAll();
    // ["key"] = "value" as Prosody's serialiser and luaString() write it.
    const QByteArray name = "[\"" + key.toUtf8() + "\"]";
    int at = record.indexOf(name);
    if (at < 0) return QString();
    at += name.size();
    while (at < record.size() && (record.at(at) == ' ' || record.at(at) == '\t')) ++at;
    if (at >= record.size() || record.at(at) != '=') return QString();
    ++at;
    while (at < record.size() && (record.at(at) == ' ' || record.at(at) == '\t')) ++at;
    if (at >= record.size() || record.at(at) != '"') return QString();
    // Collected as bytes and decoded as UTF-8 only at the closing quote, since one character may
    // be spread over several escapes: \195\169 is two bytes but one "é".
    QByteArray value;
    for (++at; at < record.size(); ++at) {
        const char c = record.at(at);
        if (c == '"') return QString::fromUtf8(value);
        if (c != '\\') {
            value += c;
            continue;
        }
        // Steps from the backslash to the character after it, so an escaped quote is taken here
        // and does not end the value.
        if (++at >= record.size()) break;
        const char e = record.at(at);
        if (e >= '0' && e <= '9') {
            // A decimal escape of one to three digits.
            int byte = 0, digits = 0;
            while (digits < 3 && at < record.size() && record.at(at) >= '0' &&
                   record.at(at) <= '9') {
                byte = byte * 10 + (record.at(at) - '0');
                ++at;
                ++digits;
            }
            // The digit loop stops one past the last digit and the outer loop steps on again, so
            // without this the character after the escape would be lost. In \0101 the loop takes
            // 010, and the final 1 is then read as plain text.
            --at;
            // Three digits can reach 999, but a byte ends at 255; \256 makes the whole value
            // unreadable instead of wrapping round to 0.
            if (byte > 255) return QString();
            value += char(byte);
        } else {
            switch (e) {
            case 'a': value += '\a'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'v': value += '\v'; break;
            default: value += e; break; // \\, \" and \' stand for themselves
            }
        }
    }
    return QString(); // no closing quote
}

QString ProsodyServer::storeFile(const QString &store, const QString &user) const {
    // Store names keep their underscores (Prosody's own rule for them).
    QString storeName = encodeName(store);
    // encodeName() has turned each underscore into %5f, which is undone for the store only. A user
    // "a_b" in a store "my_store" is thus kept in my_store/a%5fb.dat.
    storeName.replace(QStringLiteral("%5f"), QStringLiteral("_"));
    return dataHostDir() + QLatin1Char('/') + storeName + QLatin1Char('/') + encodeName(user) +
           QStringLiteral(".dat");
}

// `luaTable` must be a complete Lua table, braces included, as it goes into the file as it is. For
// accounts, false can also mean that the record is in place but its journal line could not be
// written.
bool ProsodyServer::writeStore(const QString &store, const QString &user, const QString &luaTable) {
    if (!m_dir) return false;
    const QString path = storeFile(store, user);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // Written aside and renamed, so that a server reading the record never sees half of it.
    const QString part = path + QStringLiteral(".part");
    if (!writeFile(part, QStringLiteral("return %1;\n").arg(luaTable).toUtf8())) return false;
    // QFile::rename() does not overwrite an existing file, so the old record has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path)) return false;
    // The service module keeps the accounts in memory: a record written from outside the
    // server is named in its journal once it is in place, so the next answer reads it again.
    if (store != QLatin1String("accounts")) return true;
    QFile journal(accountsJournal());
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // The user's name stands here as given, not encoded as in the file name, one to a line.
    // Appending keeps the names of earlier writes.
    const QByteArray line = user.toUtf8() + '\n';
    return journal.write(line) == line.size();
}

QString ProsodyServer::accountsJournal() const {
    return dataHostDir() + QStringLiteral("/tessaly_accounts_written.txt");
}

// The counterpart of writeStore() for ".list" files. `items` is written byte for byte, so the
// caller brings it in the storage's own format, and an earlier archive of that user is replaced,
// not added to. Nothing is noted in the journal.
bool ProsodyServer::writeArchive(const QString &store, const QString &user,
                                 const QByteArray &items) {
    if (!m_dir) return false;
    QString storeName = encodeName(store);
    storeName.replace(QStringLiteral("%5f"), QStringLiteral("_"));
    const QString folder = dataHostDir() + QLatin1Char('/') + storeName;
    if (!QDir().mkpath(folder)) return false;
    const QString path = folder + QLatin1Char('/') + encodeName(user) + QStringLiteral(".list");
    const QString part = path + QStringLiteral(".part");
    if (!writeFile(part, items)) return false;
    QFile::remove(path);
    return QFile::rename(part, path);
}

bool ProsodyServer::prepare() {
    // The folder, certificates and accounts are made once; a later start() finds them and goes on
    // with the same data.
    if (m_dir) return true;
    m_dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tessaly-prosody-XXXXXX")));
    if (!m_fixedDir.isEmpty()) {
        // A kept folder: the temporary one only marks the server as prepared.
        m_dir->remove();
        if (!QDir().mkpath(m_fixedDir)) {
            m_error = QStringLiteral("cannot create the folder ") + m_fixedDir;
            m_dir.reset();
            return false;
        }
    } else if (!m_dir->isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        m_dir.reset();
        return false;
    }
    if (!m_givenCertificates) m_certificates = TestCertificates::generate(m_domain);
    // The server's own certificate comes first and its authority's after it, the order in which
    // TLS expects a chain.
    if (!writeFile(directory() + QStringLiteral("/server.crt"),
                   m_certificates.leaf.certificatePem + m_certificates.ca.certificatePem) ||
        !writeFile(directory() + QStringLiteral("/server.key"), m_certificates.leaf.keyPem) ||
        !QDir().mkpath(dataHostDir())) {
        m_error = QStringLiteral("cannot write the server's files");
        return false;
    }
    QFile::setPermissions(directory() + QStringLiteral("/server.key"),
                          QFile::ReadOwner | QFile::WriteOwner);
    // m_dir is set by now, so addAccount() writes each record instead of queueing it again.
    const QList<Account> pending = m_pending;
    m_pending.clear();
    for (const Account &account : pending) {
        if (!addAccount(account)) {
            m_error = QStringLiteral("cannot write an account");
            return false;
        }
    }
    return true;
}

// Takes in the current m_port, so the port must be picked before this runs. Paths and names go
// through luaText(), which keeps a quote or backslash in them from ending the Lua string.
bool ProsodyServer::writeConfig() {
    const QString dir = directory();
    QStringList modules = {QStringLiteral("roster"),  QStringLiteral("saslauth"),
                           QStringLiteral("tls"),     QStringLiteral("disco"),
                           QStringLiteral("ping"),    QStringLiteral("presence"),
                           QStringLiteral("message"), QStringLiteral("iq")};
    if (m_offline) modules << QStringLiteral("offline");
    modules += m_extraModules;
    QStringList quoted;
    for (const QString &module : modules) quoted << luaText(module);

    QString config;
    config += QStringLiteral("-- Written by the Tessaly test launcher; removed with its folder.\n");
    config += QStringLiteral("run_as_root = true\n");
    config += QStringLiteral("pidfile = %1\n").arg(luaText(dir + QStringLiteral("/prosody.pid")));
    config += QStringLiteral("data_path = %1\n").arg(luaText(dir + QStringLiteral("/data")));
    config += QStringLiteral("plugin_paths = { %1 }\n")
                  .arg(luaText(QStringLiteral(TESSALY_PROSODY_MODULES_DIR)));
    // The one reading of a message that the client compiles in, for the service module.
    config += QStringLiteral("tessaly_reading_table = %1\n")
                  .arg(luaText(QStringLiteral(TESSALY_READING_TABLE)));
    config += QStringLiteral("interfaces = { \"127.0.0.1\" }\n");
    config += QStringLiteral("c2s_interfaces = { \"127.0.0.1\" }\n");
    config += QStringLiteral("c2s_ports = { %1 }\n").arg(m_port);
    config += QStringLiteral("c2s_direct_tls_ports = {}\nlegacy_ssl_ports = {}\ns2s_ports = {}\n");
    config += QStringLiteral("modules_enabled = { %1 }\n").arg(quoted.join(QStringLiteral(", ")));
    // Prosody loads "offline" by itself, so leaving it out of the enabled modules is not enough to
    // be without it; it has to be named as disabled.
    config +=
        m_offline
            ? QStringLiteral("modules_disabled = { \"s2s\", \"c2s_legacyauth\", \"posix\" }\n")
            : QStringLiteral("modules_disabled = { \"s2s\", \"offline\", "
                             "\"c2s_legacyauth\", \"posix\" }\n");
    config += QStringLiteral("c2s_require_encryption = true\n");
    config += QStringLiteral("authentication = \"tessaly\"\n");
    config += QStringLiteral("storage = \"internal\"\n");
    // Prosody's own collector setting starts a cycle each time the heap grew by 5 %: with the
    // ten thousand accounts, rosters and histories of a seeded service each cycle walks all
    // of them, and a history pull's stream of receipts kept it collecting more than serving,
    // so that the client's receipts waited past their 10 s try and came again. A cycle once
    // the heap has grown fourfold costs a test server nothing but memory.
    config += QStringLiteral("gc = { mode = \"incremental\", threshold = 400, speed = 500 }\n");
    config += QStringLiteral("certificates = %1\n").arg(luaText(dir));
    config += QStringLiteral("log = { { levels = { min = %1 }, to = \"file\", filename = %2 } }\n")
                  .arg(luaText(qEnvironmentVariableIsSet("TESSALY_PROSODY_DEBUG")
                                   ? QStringLiteral("debug")
                                   : QStringLiteral("info")),
                       luaText(dir + QStringLiteral("/prosody.log")));
    config += QStringLiteral("ssl = { certificate = %1, key = %2 }\n")
                  .arg(luaText(dir + QStringLiteral("/server.crt")),
                       luaText(dir + QStringLiteral("/server.key")));
    // Options after a VirtualHost or Component line belong to that host alone. The extra
    // configuration and the relay switch therefore come before the first such line, to hold for
    // the whole server, while muc_room_locking must follow its Component. Extra text that opens a
    // host of its own would draw the lines after it into that host.
    config += m_extraConfig + QLatin1Char('\n');
    if (m_relayAnything) config += QStringLiteral("tessaly_relay_anything = true\n");
    config += QStringLiteral("VirtualHost %1\n").arg(luaText(m_domain));
    if (m_muc) {
        // Without locking, a new room takes occupants at once instead of waiting for its
        // owner's configuration form.
        config += QStringLiteral("Component %1 \"muc\"\n").arg(luaText(mucDomain()));
        config += QStringLiteral("    muc_room_locking = false\n");
    }
    if (!writeFile(dir + QStringLiteral("/prosody.cfg.lua"), config.toUtf8())) {
        m_error = QStringLiteral("cannot write the configuration");
        return false;
    }
    return true;
}

// Needs the configuration already written for m_port. Returns once the port takes connections, not
// merely once the process exists. On failure no process is left and m_error says why, with the
// server's log where it got as far as running.
bool ProsodyServer::launch(int timeoutMs) {
    m_process.reset(new OwnedProcess);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier attempts and runs, which log() then returns as well.
    m_process->setStandardOutputFile(directory() + QStringLiteral("/prosody.out"),
                                     QIODevice::Append);
    m_process->setWorkingDirectory(directory());
    // With -F Prosody stays in the foreground, so the process held here is the server itself, and
    // its state and end can be followed.
    m_process->start(QStringLiteral("prosody"),
                     {QStringLiteral("--config"), directory() + QStringLiteral("/prosody.cfg.lua"),
                      QStringLiteral("-F")});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("prosody did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("prosody exited early; its log:\n") + log();
            m_process.reset();
            return false;
        }
        if (portAccepts(m_port)) return true;
        // Serves as the pause between two tries, and ends early if the server exits. It also lets
        // QProcess notice that exit without an event loop, so that the state checked above
        // changes.
        m_process->waitForFinished(50);
    }
    m_error =
        QStringLiteral("prosody did not listen on port %1 in time; its log:\n").arg(m_port) + log();
    stop();
    return false;
}

// `timeoutMs` holds for each attempt, not for all together: with 10000, three attempts that never
// listen take 30 seconds and the time to stop each one. After a failure m_error tells of the last
// attempt.
bool ProsodyServer::start(int timeoutMs) {
    if (isRunning()) return true;
    if (!isAvailable()) {
        m_error = QStringLiteral("prosody is not installed");
        return false;
    }
    if (!prepare()) return false;
    // The journal names what was written while a server ran; a new one reads every account.
    QFile::remove(accountsJournal());
    // A port that another process takes between the probe and the start makes prosody
    // fail to listen; try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = pickFreePort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port");
            return false;
        }
        // The port stands in the configuration, so each attempt needs a new one.
        if (!writeConfig()) return false;
        if (launch(timeoutMs)) return true;
    }
    return false;
}

// Launches again with the configuration on disk and the same port; settings changed since it was
// written do not take effect. Only a server that never had a port or folder goes through the whole
// of start().
bool ProsodyServer::restart(int timeoutMs) {
    stop();
    if (m_port == 0 || !m_dir) return start(timeoutMs);
    return launch(timeoutMs);
}

// Asks the server to end and gives it 10 seconds, then kills it. Folder, port and configuration
// stay, which restart() builds on. Harmless to call when nothing runs.
void ProsodyServer::stop() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Destroying the OwnedProcess also ends whatever is left of the child's process group.
    m_process.reset();
}

// False after the server has ended by itself too, even though m_process is still held until stop()
// or the next launch().
bool ProsodyServer::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

// The captured output comes first and Prosody's own log after it, so the text as a whole is not in
// order of time. A file that cannot be opened is passed over.
QString ProsodyServer::log() const {
    QString text;
    for (const QString &name : {QStringLiteral("/prosody.out"), QStringLiteral("/prosody.log")}) {
        QFile file(directory() + name);
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// Reads the log anew on each call and gives the tokens in the order they stand there, repeats
// included. The dot does not match a line break, so each match lies within one line, and a line
// gives one token at most.
QStringList ProsodyServer::loggedAccessTokens() const {
    QStringList tokens;
    static const QRegularExpression pattern(
        QStringLiteral("tessaly-login .* access_token=([0-9a-f]+)"));
    auto it = pattern.globalMatch(log());
    while (it.hasNext()) tokens << it.next().captured(1);
    return tokens;
}

} // namespace TestServers
