/*
 * Checks which names psCheckLocalSocket removes and which user psLocalSocketPeerUid reports, on
 * real files and sockets in temporary folders. Each removal row puts one kind of thing at a name,
 * calls the function once and looks at what is left. leaveSocket makes the socket files, since a
 * QLocalServer takes its own away when it closes.
 */
#include "platform/platform.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat looks at the name itself, so a link counts as present whatever it points to, even nothing.
bool exists(const QString &path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A socket file left behind at `path` (the server's object is gone, the file stays).
bool leaveSocket(const QString &path) {
    QLocalServer server;
    if (!server.listen(path)) return false;
    const QByteArray copy = QFile::encodeName(path + QStringLiteral(".kept"));
    // Keep the inode under a second name while the server removes its own on close.
    if (::link(QFile::encodeName(path).constData(), copy.constData()) != 0) return false;
    server.close();
    // The second hard link outlives close(), so renaming it puts a socket file with no listener
    // back at the path.
    return ::rename(copy.constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

class LocalSocketTest : public QObject {
    Q_OBJECT

private slots:
    void prefix() { QCOMPARE(psServerPrefix(), QStringLiteral("/tmp/")); }

    void removesOnlyOwnSockets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("own socket") << "socket" << true;
        QTest::newRow("regular file") << "file" << false;
        QTest::newRow("link to own socket") << "link" << false;
        QTest::newRow("socket of another user") << "foreign" << false;
        QTest::newRow("nothing") << "none" << false;
    }
    void removesOnlyOwnSockets() {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString name = dir.filePath(QStringLiteral("name"));
        if (kind == QLatin1String("socket") || kind == QLatin1String("foreign")) {
            QVERIFY(leaveSocket(name));
            if (kind == QLatin1String("foreign")) {
                // Giving a file to another user takes root; anyone else skips this row alone.
                if (::geteuid() != 0) QSKIP("changing a file's owner needs root");
                QCOMPARE(::lchown(QFile::encodeName(name).constData(), 65534, 65534), 0);
            }
        } else if (kind == QLatin1String("file")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(leaveSocket(target));
            QVERIFY(QFile::link(target, name));
        }
        const bool before = exists(name);
        psCheckLocalSocket(name);
        // A name that was there stays unless the row says removed: the regular file gives true &&
        // !false, still there, while "nothing" starts as false and stays false.
        QCOMPARE(exists(name), before && !removed);
        if (kind == QLatin1String("link")) QVERIFY(exists(target));
    }

    // The other end of a connection is this process's user; a closed descriptor tells none.
    void peerUid() {
        QTemporaryDir dir;
        QLocalServer server;
        QVERIFY(server.listen(dir.filePath(QStringLiteral("peer"))));
        QLocalSocket client;
        client.connectToServer(server.fullServerName());
        QVERIFY(client.waitForConnected(10000));
        QVERIFY(server.waitForNewConnection(10000));
        QLocalSocket *accepted = server.nextPendingConnection();
        QCOMPARE(psLocalSocketPeerUid(accepted->socketDescriptor()), psCurrentUid());
        // Both ends belong to this process, so the accepting and the connecting side must name the
        // same user.
        QCOMPARE(psLocalSocketPeerUid(client.socketDescriptor()), uint(::geteuid()));
        QCOMPARE(psLocalSocketPeerUid(-1), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(LocalSocketTest)
#include "tst_localsocket.moc"
