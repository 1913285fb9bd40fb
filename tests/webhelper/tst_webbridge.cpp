// The page bridge and the token's address rule, without a web engine: the bridge's requests
// go to a recording sender, which answers them (or not) while the bridge waits.

#include "RecordingSender.h"
#include "webhelper/lanternix/OrvoJsBridge.h"
#include "webhelper/lanternix/OrvoWebEngineUrlRequestInterceptor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

QByteArray answerOf(const QString &key, const QString &info) {
    return QJsonDocument(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("info"), info}})
        .toJson(QJsonDocument::Compact);
}

// Runs the action from the event loop, as the socket client delivers answers.
void later(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// Runs the action in the n-th pass of the event loop from now: each pass delivers the events
// posted before it began, so a call that posts itself again moves one pass on.
void afterPasses(int n, std::function<void()> action) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [n, action = std::move(action)]() mutable {
            if (n <= 1) {
                action();
            } else {
                afterPasses(n - 1, std::move(action));
            }
        },
        Qt::QueuedConnection);
}

} // namespace

class WebBridgeTest : public QObject {
    Q_OBJECT

private slots:
    // Answers that end the wait, and those that do not, in the order they come.
    void userInfoAnswers_data() {
        QTest::addColumn<QStringList>("answers"); // "right", "other", "garbage", "repeat"
        QTest::addColumn<QString>("expected");
        QTest::newRow("the answer") << QStringList{"right"} << "info-1";
        QTest::newRow("another key first") << QStringList{"other", "right"} << "info-1";
        QTest::newRow("not JSON first") << QStringList{"garbage", "right"} << "info-1";
        QTest::newRow("a repeat ends nothing more") << QStringList{"right", "repeat"} << "info-1";
    }
    void userInfoAnswers() {
        QFETCH(QStringList, answers);
        QFETCH(QString, expected);
        RecordingSender sender;
        OrvoJsBridge bridge;
        bridge.setSender(&sender);
        bridge.setUserInfoGate([] { return true; });
        QSignalSpy asked(&bridge, &OrvoJsBridge::currentUserInfo);
        sender.onFrame = [&](const SentFrame &frame) {
            for (const QString &answer : answers) {
                later([&bridge, answer, key = frame.payload] {
                    if (answer == QLatin1String("right") || answer == QLatin1String("repeat")) {
                        bridge.onCurrentUserInfo(answerOf(key, answer == QLatin1String("right")
                                                                   ? QStringLiteral("info-1")
                                                                   : QStringLiteral("info-2")));
                    } else if (answer == QLatin1String("other")) {
                        bridge.onCurrentUserInfo(answerOf(QString(32, QLatin1Char('0')), "x"));
                    } else {
                        bridge.onCurrentUserInfo("{not json");
                    }
                });
            }
        };
        QCOMPARE(bridge.getCurrentUserInfo(), expected);
        QCOMPARE(sender.frames.size(), 1);
        QCOMPARE(sender.frames[0].category, QStringLiteral("iq"));
        QCOMPARE(sender.frames[0].name, QStringLiteral("currentuserinfo"));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(sender.frames[0].payload).hasMatch());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), sender.frames[0].payload);
    }

    // A call made from the event passes of a waiting one gets "" at once and sends nothing;
    // the waiting call still gets its answer.
    void nestedCallWhileWaiting() {
        RecordingSender sender;
        OrvoJsBridge bridge;
        bridge.setSender(&sender);
        bridge.setUserInfoGate([] { return true; });
        QString nested = QStringLiteral("not called");
        int nestedFrames = -1;
        sender.onFrame = [&](const SentFrame &frame) {
            later([&] {
                nested = bridge.getCurrentUserInfo();
                nestedFrames = sender.frames.size();
            });
            later([&bridge, key = frame.payload] { bridge.onCurrentUserInfo(answerOf(key, "A")); });
        };
        QCOMPARE(bridge.getCurrentUserInfo(), QStringLiteral("A"));
        QCOMPARE(nested, QString());
        QCOMPARE(nestedFrames, 1);
        QCOMPARE(sender.frames.size(), 1);
    }

    // The wait is 100 rounds of one event pass: an answer that comes in the 100th pass ends
    // it; one in the 101st comes after the call gave up with "" and is dropped, and the next
    // call asks afresh and gets only its own answer (the round's wait is shortened to 0 ms).
    void waitIsHundredRounds_data() {
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in the last round") << 100 << "in time";
        QTest::newRow("one round late") << 101 << "";
    }
    void waitIsHundredRounds() {
        QFETCH(int, passes);
        QFETCH(QString, expected);
        RecordingSender sender;
        OrvoJsBridge bridge;
        bridge.setSender(&sender);
        bridge.setUserInfoGate([] { return true; });
        bridge.setUserInfoRoundMs(0);
        sender.onFrame = [&](const SentFrame &frame) {
            afterPasses(passes, [&bridge, key = frame.payload] {
                bridge.onCurrentUserInfo(answerOf(key, "in time"));
            });
        };
        QCOMPARE(bridge.getCurrentUserInfo(), expected);
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();

        const QString firstKey = sender.frames.last().payload;
        sender.onFrame = [&](const SentFrame &frame) {
            afterPasses(1, [&bridge, firstKey, key = frame.payload] {
                bridge.onCurrentUserInfo(answerOf(firstKey, "stale"));
                bridge.onCurrentUserInfo(answerOf(key, "fresh"));
            });
        };
        QCOMPARE(bridge.getCurrentUserInfo(), QStringLiteral("fresh"));
        QCOMPARE(sender.frames.size(), 2);
        QVERIFY(sender.frames[1].payload != firstKey);
    }

    // Only the pages that carry the access token learn who the user is.
    void userInfoGate() {
        RecordingSender sender;
        OrvoJsBridge bridge;
        bridge.setSender(&sender);
        QCOMPARE(bridge.getCurrentUserInfo(), QString()); // no gate yet
        bridge.setUserInfoGate([] { return false; });
        QCOMPARE(bridge.getCurrentUserInfo(), QString());
        QVERIFY(sender.frames.isEmpty());
    }

    void pageMessagesAndLogs() {
        RecordingSender sender;
        OrvoJsBridge bridge;
        bridge.setSender(&sender);
        QSignalSpy messages(&bridge, &OrvoJsBridge::getWebMessage);
        QSignalSpy logs(&bridge, &OrvoJsBridge::receiveLog);
        QVERIFY(bridge.postMessage(QString()));
        bridge.postLog(QString());
        QVERIFY(messages.isEmpty());
        QVERIFY(logs.isEmpty());
        QVERIFY(sender.frames.isEmpty());

        const QString message = R"({"action":"go_to_channel_info","data":"c1"})";
        QVERIFY(bridge.postMessage(message));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), message);
        QVERIFY(sender.frames.isEmpty()); // the window content acts on page messages

        bridge.postLog(QStringLiteral("page says hello"));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(sender.frames,
                 (QList<SentFrame>{{"feedback", "receiveLog", QStringLiteral("page says hello")}}));
    }

    // The page shown with the token is https://127.0.0.1:8443/page.
    void tokenAddresses_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("carries");
        const QString token = QStringLiteral("t0ken");
        const QString page = QStringLiteral("https://127.0.0.1:8443/page");
        QTest::newRow("same host and port")
            << token << page << "https://127.0.0.1:8443/api?x=1" << true;
        QTest::newRow("scheme in capitals") << token << page << "HTTPS://127.0.0.1:8443/a" << true;
        QTest::newRow("host in capitals") << token << "https://App.Example.COM/a"
                                          << "https://app.example.com/b" << true;
        QTest::newRow("default port both ways") << token << "https://app.example.com/a"
                                                << "https://app.example.com:443/b" << true;
        QTest::newRow("another name of the host")
            << token << page << "https://localhost:8443/a" << false;
        QTest::newRow("another port") << token << page << "https://127.0.0.1:9443/a" << false;
        QTest::newRow("plain http to the host")
            << token << page << "http://127.0.0.1:8443/a" << false;
        QTest::newRow("a look-alike host")
            << token << page << "https://127.0.0.1.example.com:8443/a" << false;
        QTest::newRow("another host") << token << page << "https://example.com/a" << false;
        QTest::newRow("no token") << QString() << page << "https://127.0.0.1:8443/a" << false;
        QTest::newRow("an http page binds nothing") << token << "http://127.0.0.1:8080/page"
                                                    << "http://127.0.0.1:8080/a" << false;
        QTest::newRow("no page") << token << QString() << "https://127.0.0.1:8443/a" << false;
    }
    void tokenAddresses() {
        QFETCH(QString, token);
        QFETCH(QString, page);
        QFETCH(QString, request);
        QFETCH(bool, carries);
        OrvoWebEngineUrlRequestInterceptor interceptor;
        interceptor.setAccessToken(token);
        interceptor.setTokenHost(QUrl(page));
        QCOMPARE(interceptor.carriesToken(QUrl(request)), carries);
    }
};

QTEST_GUILESS_MAIN(WebBridgeTest)
#include "tst_webbridge.moc"
