#include "textfixture.h"
#include "ui/text/textlinks.h"

#include <QDesktopServices>
#include <QtTest>

namespace {

// Records what a click asked of the program.
class RecordingTargets : public TextClickTargets {
public:
    void openLocalUrl(const QString &url) override { calls << "local " + url; }
    void openPeerByName(const QString &name, bool showProfile, const QString &) override {
        if (peers.contains(name)) {
            calls << QStringLiteral("peer %1 %2").arg(name).arg(showProfile);
        }
    }
    void sendBotCommand(const QString &command, const QString &) override {
        calls << "bot " + command;
    }
    QString mousedItemPeer() const override { return mousedPeer; }
    void showTopicHistory(const QString &peer, const QString &topic) override {
        calls << "topic " + peer + " " + topic;
    }
    bool isDownloadable(const QString &url) const override {
        return url.endsWith(QLatin1String(".pdf"));
    }
    bool browserHelperInstalled() const override { return helper; }
    void showInBrowserHelper(const QString &url) override { calls << "helper " + url; }
    void confirmLink(const QString &url) override { calls << "confirm " + url; }
    void openWith(const QString &url) override { calls << "openwith " + url; }

    QStringList calls;
    QStringList peers = {QStringLiteral("alice")};
    QString mousedPeer;
    bool helper = false;
};

// Stands in for the system's URL handler of the web and mail schemes.
class SystemHandler : public QObject {
    Q_OBJECT
public:
    SystemHandler() {
        for (const char *scheme : {"http", "https", "ftp", "mailto", "file", "nv", "javascript"}) {
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
        }
    }
    ~SystemHandler() override {
        for (const char *scheme : {"http", "https", "ftp", "mailto", "file", "nv", "javascript"}) {
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
    }
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

} // namespace

class TextLinksTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        setTextClickTargets(&_targets);
        _targets = RecordingTargets();
    }
    void cleanup() { setTextClickTargets(nullptr); }

    void forms_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("readable");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "http://example.com/a"
                               << "http://example.com/a"
                               << "http://example.com/a";
        QTest::newRow("no scheme") << "example.com/page"
                                   << "example.com/page"
                                   << "http://example.com/page";
        QTest::newRow("escapes") << "https://example.com/%D0%BF"
                                 << "https://example.com/\u043F"
                                 << "https://example.com/%D0%BF";
        QTest::newRow("unicode host") << "http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"
                                      << "http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"
                                      << "http://xn--e1afmkfd.xn--p1ai/";
        QTest::newRow("password hidden") << "http://user:secret@example.com/"
                                         << "http://user@example.com/"
                                         << "http://user:secret@example.com/";
        QTest::newRow("invalid") << "http://exa mple.com:x/"
                                 << "http://exa mple.com:x/"
                                 << "http://exa mple.com:x/";
    }
    void forms() {
        QFETCH(QString, url);
        QFETCH(QString, readable);
        QFETCH(QString, encoded);
        const TextLink link(url);
        QCOMPARE(link.readable(), readable);
        QCOMPARE(link.encoded(), encoded);
        QCOMPARE(link.text(), url);
    }

    void kinds() {
        const CustomTextLink custom(QStringLiteral("http://x.com"));
        QVERIFY(!custom.fullDisplayed());
        QCOMPARE(custom.type(), QLatin1String("TextLink"));
        QVERIFY(TextLink(QStringLiteral("http://x.com")).fullDisplayed());
        QVERIFY(!TextLink(QStringLiteral("http://x.com"), false).fullDisplayed());
        QCOMPARE(EmailLink(QStringLiteral("a@b.c")).type(), QLatin1String("EmailLink"));
        QCOMPARE(MentionLink(QStringLiteral("@a")).type(), QLatin1String("MentionLink"));
        QCOMPARE(HashtagLink(QStringLiteral("#a")).type(), QLatin1String("HashtagLink"));
        QCOMPARE(BotCommandLink(QStringLiteral("/a")).type(), QLatin1String("BotCommandLink"));
        QCOMPARE(HashtagLink(QStringLiteral("#a")).encoded(), QStringLiteral("#a"));
        QCOMPARE(myUrlEncode(QStringLiteral("a b/\u00e9-._~")),
                 QStringLiteral("a%20b%2F%C3%A9-._~"));
    }

    void clicks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QString>("calls");  // what the program was asked, at once
        QTest::addColumn<QString>("later");  // what it was asked once the event loop ran
        QTest::addColumn<QString>("opened"); // what the system handler got in all

        const int left = Qt::LeftButton, middle = Qt::MiddleButton, right = Qt::RightButton;
        const QString host = textPublicLinkHost();
        QTest::newRow("resolve with query")
            << "url"
            << "HTTPS://" + host.toUpper() + "/somebody?start=abc" << left << false
            << "local nv://resolve/?domain=somebody&start=abc"
            << ""
            << "";
        QTest::newRow("resolve without query") << "url"
                                               << "http://" + host + "/somebody/" << middle << false
                                               << "local nv://resolve/?domain=somebody"
                                               << ""
                                               << "";
        QTest::newRow("join") << "url"
                              << "http://" + host + "/joinchat/AbC-12" << left << false
                              << "local nv://join?invite=AbC-12"
                              << ""
                              << "";
        QTest::newRow("joinchat alone is a name") << "url"
                                                  << "http://" + host + "/joinchat" << left << false
                                                  << "local nv://resolve/?domain=joinchat"
                                                  << ""
                                                  << "";
        QTest::newRow("stickers") << "url"
                                  << "http://" + host + "/addstickers/Set_1" << left << false
                                  << "local nv://addstickers?set=Set_1"
                                  << ""
                                  << "";
        QTest::newRow("share") << "url"
                               << "https://" + host + "/share/url?url=x&text=y" << left << false
                               << "local nv://msg_url?url=x&text=y"
                               << ""
                               << "";
        QTest::newRow("internal link")
            << "url"
            << "nv://resolve/?domain=x" << left << false << "local nv://resolve/?domain=x"
            << ""
            << "";
        QTest::newRow("download at once") << "url"
                                          << "http://example.com/doc.pdf" << left << false << ""
                                          << ""
                                          << "http://example.com/doc.pdf";
        QTest::newRow("page to the helper") << "url"
                                            << "example.com/page" << left << true << ""
                                            << "helper http://example.com/page"
                                            << "";
        QTest::newRow("page to the system") << "url"
                                            << "https://example.com/page" << left << false << ""
                                            << ""
                                            << "https://example.com/page";
        QTest::newRow("other scheme refused") << "url"
                                              << "file:///etc/passwd" << left << false << ""
                                              << ""
                                              << "";
        QTest::newRow("right click on a link") << "url"
                                               << "https://example.com" << right << false << ""
                                               << ""
                                               << "";
        QTest::newRow("custom asks")
            << "custom"
            << "https://example.com" << right << false << "confirm https://example.com"
            << ""
            << "";
        QTest::newRow("email") << "email"
                               << "me@example.com" << middle << false << ""
                               << ""
                               << "mailto:me@example.com";
        QTest::newRow("email right") << "email"
                                     << "me@example.com" << right << false << ""
                                     << ""
                                     << "";
        QTest::newRow("mention") << "mention"
                                 << "@alice" << left << false << "peer alice 1"
                                 << ""
                                 << "";
        QTest::newRow("unknown mention") << "mention"
                                         << "@nobody" << left << false << ""
                                         << ""
                                         << "";
        QTest::newRow("hashtag") << "hashtag"
                                 << "#news" << left << false << "topic peer@x #news"
                                 << ""
                                 << "";
        QTest::newRow("hashtag middle") << "hashtag"
                                        << "#news" << middle << false << ""
                                        << ""
                                        << "";
        QTest::newRow("bot command") << "bot"
                                     << "/start" << left << false << "bot /start"
                                     << ""
                                     << "";
        QTest::newRow("bot command right") << "bot"
                                           << "/start" << right << false << ""
                                           << ""
                                           << "";
    }
    void clicks() {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, helper);
        QFETCH(QString, calls);
        QFETCH(QString, later);
        QFETCH(QString, opened);
        SystemHandler system;
        _targets.helper = helper;
        _targets.mousedPeer = QStringLiteral("peer@x");
        TextLinkPtr link;
        if (kind == "url") link.reset(new TextLink(target));
        else if (kind == "custom") link.reset(new CustomTextLink(target));
        else if (kind == "email") link.reset(new EmailLink(target));
        else if (kind == "mention") link.reset(new MentionLink(target));
        else if (kind == "hashtag") link.reset(new HashtagLink(target));
        else link.reset(new BotCommandLink(target));
        link->onClick(Qt::MouseButton(button));
        QCOMPARE(_targets.calls.join(QLatin1Char('|')), calls);
        _targets.calls.clear();
        QTest::qWait(50); // lets the 1 ms task run
        QCOMPARE(_targets.calls.join(QLatin1Char('|')), later);
        QCOMPARE(system.opened.join(QLatin1Char('|')), opened);
    }

    void hoverAndPress() {
        const TextLinkPtr link(new MentionLink(QStringLiteral("@a")));
        setTextlnkOver(link);
        textlnkDown(link);
        QCOMPARE(textlnkOver(), link);
        QCOMPARE(textlnkDown(), link);
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
        QVERIFY(!textlnkOver() && !textlnkDown());
    }

private:
    RecordingTargets _targets;
};

QTEST_MAIN(TextLinksTest)
#include "tst_textlinks.moc"
