// The link preview of a text message against the HTTPS application-server stand-in (its test
// CA trusted, verification on): one GET per item carrying only the first web link of the
// text, every failure answer one "E" line that carries no message text and stores nothing,
// success stored in the message database (read back after reopening it), the item turned
// into a web-page card and the main content told once, and a reply that finds its item gone.

#include "HistoryWorld.h"

#include "core/types.h"
#include "history/HistoryLinkPreview.h"
#include "history/HistoryMessage.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/message/Attachment.h"
#include "session/registry/Messages.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/widgets/twidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace HistoryWorld;

namespace {

const QByteArray kPath = "/app/parse_content_url";
const QByteArray kSuccess =
    R"({"return_code":0,"article_info":{"content_url":"https://example.org/a","title":"Page",)"
    R"("description":"About it","title_img_url":"https://example.org/i.png"}})";

// The stand-in, the stored-message session, the histories and the program's item factory.
struct Preview {
    InitOpenSSL openssl;
    TestSupport::SessionFixture session{true,
                                        TestSupport::SessionFixture::Storage::AccountDatabases};
    World world;
    HistoryMessageFactory factory;
    ScopedFactory useFactory{&factory};
    TestServers::AppServerStandIn app;
    bool started = false;

    explicit Preview(bool withPort = true) {
        started = app.start();
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = withPort ? QStringLiteral("127.0.0.1") : app.hostPort();
        Xmpp::server().appSrvPort = withPort ? app.port() : 0;
        world.addUser(QStringLiteral("u1"));
    }
    ~Preview() {
        OrvoNetWork::setExtraCaCertificates({});
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        world.histories.reset();
        Xmpp::messageData()->clear();
    }

    // A stored text message of "u1", registered as the message registry keeps it.
    Xmpp::Message *message(const QString &uid, const QString &text) {
        auto *m = new Xmpp::Message(uid);
        m->setWith(QStringLiteral("u1"));
        m->setSrc(QStringLiteral("u1"));
        m->setDir(Xmpp::Message::Recv);
        m->setType(Xmpp::Message::Text);
        m->setContent(text);
        m->setTimestamp(QString::number(dayMs(0)));
        Xmpp::messageData()->addMessage(QStringLiteral("u1"), m);
        return m;
    }
    HistoryMessage *item(Xmpp::Message *m) {
        History *history = world.histories->findOrInsert(QStringLiteral("u1"), 0);
        HistoryItem *made = history->createItem(nullptr, m);
        return made ? made->toHistoryMessage() : nullptr;
    }
    // Paints the item as the message list does, `times` times.
    void paint(HistoryMessage *item, int times = 1) {
        QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
        Painter p(&image);
        item->history()->setWidth(500);
        item->resize(500);
        for (int i = 0; i < times; ++i) item->draw(p, 0);
    }
    bool settle() {
        return QTest::qWaitFor([] { return OrvoNetWork::pendingCount() == 0; }, 30000);
    }
    // The stored preview of the message, read after closing and reopening the database.
    QStringList storedAfterReopen(const QString &uid) {
        Local::DB::closeDB();
        if (!Local::DB::initDB(QStringLiteral("u100@im.test"), QByteArray(32, '\x5a'))) return {};
        Xmpp::Message fresh(uid);
        if (!fresh.load()) return {QStringLiteral("not stored")};
        const Xmpp::Attachment a = fresh.attachment();
        return {a.articleTitle(), a.articleUrl(), a.articleDesc(), a.articleImgUrl()};
    }
    int msgUpdates() const { return world.log.calls(QStringLiteral("msgUpdated")).size(); }
};

} // namespace

class LinkPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
    }
    void cleanupTestCase() {
        _env.reset();
        OrvoNetWork::destory();
    }

    // Only the first web link of the text is the value; mail addresses and other schemes
    // are not web links; a text without one asks nothing.
    void firstWebLink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("link then words") << "see https://example.org/a b\nmore"
                                         << "https://example.org/a";
        QTest::newRow("after a line break") << "word\nhttp://a.example more"
                                            << "http://a.example";
        QTest::newRow("two links") << "https://one.example and https://two.example"
                                   << "https://one.example";
        QTest::newRow("bare address") << "at example.org/x now"
                                      << "http://example.org/x";
        QTest::newRow("mail first") << "mail bob@example.org or https://b.example"
                                    << "https://b.example";
        QTest::newRow("no link") << "just words"
                                 << "";
    }
    void firstWebLink() {
        QFETCH(QString, text);
        QFETCH(QString, link);
        Xmpp::Message m(QStringLiteral("x"));
        m.setContent(text);
        QCOMPARE(HistoryLinkPreview::linkOfMessage(&m), link);
        m.setBurnType(Xmpp::Message::BurnShould);
        QCOMPARE(HistoryLinkPreview::linkOfMessage(&m), QString());
        Xmpp::Message encrypted(QStringLiteral("e"));
        encrypted.setContent(text);
        encrypted.setSecurity(true);
        QCOMPARE(HistoryLinkPreview::linkOfMessage(&encrypted), QString());
    }

    // Every answer of the table: one request with the one query key, exactly its log line,
    // nothing of the message in the log, and the preview stored only on success.
    void replies_data() {
        QTest::addColumn<QByteArray>("raw"); // a raw reply; empty: a JSON row
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("stored");
        const QByteArray noCode =
            R"({"article_info":{"content_url":"https://example.org/a","title":"T"}})";
        const QByteArray noUrl = R"({"return_code":0,"article_info":{"title":"T"}})";
        QTest::newRow("success") << QByteArray() << kSuccess << "" << true;
        QTest::newRow("connection closed")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"return") << QByteArray()
            << "m1 parse article failed: " << false;
        QTest::newRow("no return code")
            << QByteArray() << noCode
            << QStringLiteral("m1 parse article failed, no return code: %1").arg(noCode.size())
            << false;
        QTest::newRow("non-zero code")
            << QByteArray() << QByteArray(R"({"return_code":7,"description":"bad url"})")
            << "m1 parse article failed, return code: 7, description bad url" << false;
        QTest::newRow("empty content_url")
            << QByteArray() << noUrl
            << QStringLiteral("m1 parse article failed, no content_url: %1").arg(noUrl.size())
            << false;
        QTest::newRow("string return code")
            << QByteArray()
            << QByteArray(R"({"return_code":"0","article_info":{"content_url":"https://e.org",)"
                          R"("title":"T"}})")
            << "m1 parse article failed, return code: \"0\", description " << false;
    }
    void replies() {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QFETCH(bool, stored);
        Preview preview;
        QVERIFY(preview.started);
        if (raw.isEmpty()) {
            preview.app.setRow(kPath, 200, body);
        } else {
            preview.app.setRawRow(kPath, raw);
        }
        TestSupport::LogCapture log;
        Xmpp::Message *m = preview.message("m1", "see https://example.org/a b\nmore");
        HistoryMessage *item = preview.item(m);
        QVERIFY(item);
        QVERIFY(item->textHasLinks());
        preview.paint(item);
        QVERIFY(preview.settle());

        const auto requests = preview.app.requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().query(), QByteArray("content_url=https%3A%2F%2Fexample.org%2Fa"));
        // Neither the rest of the text nor the link reaches the log.
        QVERIFY(!log.contains("more"));
        QVERIFY(!log.contains("example.org/a"));
        if (stored) {
            QCOMPARE(preview.msgUpdates(), 1);
            QCOMPARE(item->getMedia() ? item->getMedia()->type() : -1, int(MediaTypeWebPage));
            QVERIFY(!log.contains("parse article failed"));
            QCOMPARE(preview.storedAfterReopen("m1"),
                     (QStringList{"Page", "https://example.org/a", "About it",
                                  "https://example.org/i.png"}));
        } else {
            QVERIFY2(log.contains(line), qPrintable(log.text()));
            QCOMPARE(log.lines().filter("parse article failed").size(), 1);
            QVERIFY(log.lines().filter("parse article failed").first().contains(" E "));
            QCOMPARE(preview.msgUpdates(), 0);
            QCOMPARE(item->getMedia(), nullptr);
            QCOMPARE(preview.storedAfterReopen("m1"), (QStringList{"", "", "", ""}));
        }
    }

    // Many paints of one bubble ask once; a new item of the same message asks again; a
    // burn-after-reading and an end-to-end encrypted message ask nothing, painted or asked
    // directly: the server never sees an encrypted message's link.
    void oncePerItem() {
        Preview preview;
        QVERIFY(preview.started);
        preview.app.setRow(kPath, 200, R"({"return_code":3,"description":"no"})");
        Xmpp::Message *m = preview.message("m1", "go https://a.example/x");
        HistoryMessage *item = preview.item(m);
        preview.paint(item, 50);
        QVERIFY(preview.settle());
        QCOMPARE(preview.app.requestsTo(kPath).size(), 1);
        item->destroy();
        item = preview.item(m);
        QVERIFY(item);
        preview.paint(item, 2);
        QVERIFY(preview.settle());
        QCOMPARE(preview.app.requestsTo(kPath).size(), 2);

        Xmpp::Message *burn = preview.message("m2", "go https://a.example/y");
        burn->setBurnType(Xmpp::Message::BurnShould);
        HistoryMessage *burnItem = preview.item(burn);
        preview.paint(burnItem);
        burnItem->parseArticle();
        QVERIFY(preview.settle());
        QCOMPARE(preview.app.requestsTo(kPath).size(), 2);

        Xmpp::Message *secret = preview.message("m3", "go https://secret.example/z");
        secret->setSecurity(true);
        HistoryMessage *secretItem = preview.item(secret);
        QVERIFY(secretItem);
        preview.paint(secretItem);
        secretItem->parseArticle();
        QVERIFY(preview.settle());
        QCOMPARE(preview.app.requestsTo(kPath).size(), 2);
    }

    // The server's certificate is checked: one the client does not trust gets no request
    // through, only the network failure's line.
    void untrustedServer() {
        Preview preview;
        QVERIFY(preview.started);
        OrvoNetWork::setExtraCaCertificates({});
        preview.app.setRow(kPath, 200, kSuccess);
        TestSupport::LogCapture log;
        Xmpp::Message *m = preview.message("m1", "see https://example.org/a");
        preview.paint(preview.item(m));
        QVERIFY(preview.settle());
        QVERIFY(preview.app.requestsTo(kPath).isEmpty());
        QVERIFY2(log.contains("m1 parse article failed: "), qPrintable(log.text()));
        QVERIFY(m->attachment().articleTitle().isEmpty());
    }

    // The address with the application server's port, and without one when the port is 0
    // (the host then names it).
    void requestUrl_data() {
        QTest::addColumn<bool>("withPort");
        QTest::newRow("port") << true;
        QTest::newRow("port 0") << false;
    }
    void requestUrl() {
        QFETCH(bool, withPort);
        Preview preview(withPort);
        QVERIFY(preview.started);
        QCOMPARE(
            HistoryLinkPreview::requestUrl(),
            QStringLiteral("https://127.0.0.1:%1/app/parse_content_url").arg(preview.app.port()));
        preview.app.setRow(kPath, 200, kSuccess);
        preview.paint(preview.item(preview.message("m1", "https://example.org/a")));
        QVERIFY(preview.settle());
        QCOMPARE(preview.app.requestsTo(kPath).size(), 1);
        Xmpp::server().appSrvHost.clear();
        QCOMPARE(HistoryLinkPreview::requestUrl(), QString());
    }

    // The item goes before the answer: the preview is stored all the same, nothing repaints,
    // nothing crashes, and the next item of the message shows the card.
    void itemGoneBeforeTheAnswer() {
        Preview preview;
        QVERIFY(preview.started);
        preview.app.setRawRow(kPath, QByteArray()); // the request hangs
        TestSupport::LogCapture log;
        Xmpp::Message *m = preview.message("m1", "see https://example.org/a");
        HistoryMessage *item = preview.item(m);
        preview.paint(item);
        QTRY_COMPARE_WITH_TIMEOUT(preview.app.requestsTo(kPath).size(), 1, 30000);
        item->destroy();
        QVERIFY(preview.app.answerHeld(200, kSuccess));
        QVERIFY(preview.settle());
        QVERIFY2(log.contains("m1 parse article failed, HistoryItem no exist"),
                 qPrintable(log.text()));
        QCOMPARE(preview.msgUpdates(), 0);
        QCOMPARE(m->attachment().articleTitle(), QStringLiteral("Page"));
        HistoryMessage *again = preview.item(m);
        QCOMPARE(again->getMedia() ? again->getMedia()->type() : -1, int(MediaTypeWebPage));
        QVERIFY(again->originalText().startsWith("see "));
    }

    // Python's own query reader gets back exactly the link sent, whatever it holds: the
    // value is percent-encoded, so "+", "&", "#", "%" and "=" stay part of it.
    void queryReadByPython_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("plus and amp") << "x https://a.example/p?x=1+2&y=3 z"
                                      << "https://a.example/p?x=1+2&y=3";
        QTest::newRow("percent and hash") << "https://a.example/p%20q?r=%41#frag"
                                          << "https://a.example/p%20q?r=%41#frag";
        QTest::newRow("non-ASCII") << QString::fromUtf8("voir https://a.example/café?é=ü")
                                   << QString::fromUtf8("https://a.example/café?é=ü");
    }
    void queryReadByPython() {
        QFETCH(QString, text);
        QFETCH(QString, link);
        Preview preview;
        QVERIFY(preview.started);
        preview.app.setRow(kPath, 200, R"({"return_code":1})");
        Xmpp::Message *m = preview.message("m1", text);
        QCOMPARE(HistoryLinkPreview::linkOfMessage(m), link);
        preview.paint(preview.item(m));
        QVERIFY(preview.settle());
        const auto requests = preview.app.requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        const TestSupport::PythonResult r = TestSupport::runPython(
            QStringLiteral("import json, sys, urllib.parse\n"
                           "q = urllib.parse.parse_qs(sys.argv[1], keep_blank_values=True,"
                           " strict_parsing=True)\n"
                           "print(json.dumps(q))\n"),
            {QString::fromLatin1(requests.first().query())});
        QVERIFY2(r.ok, qPrintable(r.error));
        const QJsonObject parsed = QJsonDocument::fromJson(r.output).object();
        QCOMPARE(parsed.keys(), QStringList{"content_url"});
        QCOMPARE(parsed.value("content_url").toVariant().toStringList(), QStringList{link});
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(LinkPreviewTest)

#include "tst_linkpreview.moc"
