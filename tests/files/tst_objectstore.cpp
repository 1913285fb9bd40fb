/*
 * Fetches objects from a local ObjectStoreServer over a real network stack and checks the error,
 * the body and the presence of a length. A data row sets a rule for one path, get() sends the
 * request, and the reply shows how the server applied the rule. The objects stored at the start
 * are shared by the rows, while the rules are cleared before each one.
 */
#include "servers/ObjectStoreServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QtTest>

using TestServers::ObjectStoreServer;

// The download side of the object store stand-in, which the download tests lean on: objects
// served, statuses, redirects, a redirect loop and an answer without length.
class ObjectStoreTest : public QObject {
    Q_OBJECT

    ObjectStoreServer _store;
    QNetworkAccessManager _network;

    QNetworkReply *get(const QString &path) {
        QNetworkRequest request(QUrl(_store.baseUrl() + path));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the whole list of authorities in a copy of the default configuration, so this
        // request accepts the store's authority alone and other requests are unaffected.
        ssl.setCaCertificates({_store.caCertificate()});
        request.setSslConfiguration(ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // Keeps the loop row short: the reply ends with TooManyRedirectsError after five hops,
        // while the single hop from /a to /b is well within the limit.
        request.setMaximumRedirectsAllowed(5);
        return _network.get(request);
    }

private slots:
    void initTestCase() {
        QVERIFY(_store.start());
        QVERIFY(_store.putObject(QStringLiteral("/a"), QByteArray("object a")));
        QVERIFY(_store.putObject(QStringLiteral("/b"), QByteArray("object b")));
    }

    void answers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("length");
        QTest::newRow("stored") << "/a" << QJsonObject() << int(QNetworkReply::NoError)
                                << QByteArray("object a") << true;
        QTest::newRow("missing") << "/none" << QJsonObject()
                                 << int(QNetworkReply::ContentNotFoundError) << QByteArray()
                                 << true;
        QTest::newRow("status") << "/a" << QJsonObject{{"status", 403}}
                                << int(QNetworkReply::ContentAccessDenied) << QByteArray() << true;
        QTest::newRow("redirect") << "/a" << QJsonObject{{"redirect", "/b"}}
                                  << int(QNetworkReply::NoError) << QByteArray("object b") << true;
        QTest::newRow("loop") << "/a" << QJsonObject{{"loop", true}}
                              << int(QNetworkReply::TooManyRedirectsError) << QByteArray() << true;
        QTest::newRow("no length")
            << "/a" << QJsonObject{{"nolength", true}} << int(QNetworkReply::NoError)
            << QByteArray("object a") << false;
    }
    void answers() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, rule);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(bool, length);
        // Rules stay in the server until cleared; otherwise the 403 set on /a would also answer
        // the redirect row.
        QVERIFY(_store.clearBehaviours());
        if (!rule.isEmpty()) QVERIFY(_store.setBehaviour(path, rule));
        // Owning the reply here frees it after each row instead of when the network manager goes.
        std::unique_ptr<QNetworkReply> reply(get(path));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(int(reply->error()), error);
        // For rows that expect an error, the body and length columns are not compared.
        if (error != QNetworkReply::NoError) return;
        QCOMPARE(reply->readAll(), body);
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).isValid(), length);
    }
};

QTEST_GUILESS_MAIN(ObjectStoreTest)
#include "tst_objectstore.moc"
