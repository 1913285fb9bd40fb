#include <QtTest>

#include "protocol/DeploymentSettings.h"
#include "protocol/IqNamespace.h"
#include "protocol/xmppHeader.h"

using namespace Xmpp;
using namespace Xmpp::Constants;

class TestVocabulary : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DeploymentSettings::reset(); }

    // Words that peers and the server compare byte for byte, including the odd
    // spellings other subsystems depend on.
    void wireWords_data() {
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sasl token")
            << XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP << "ZIRA-DESKTOP";
        QTest::newRow("sasl password")
            << XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD
            << "PRIO-JMPWIMO-IMUSTVHLW-HPF";
        QTest::newRow("with device") << Message::Key::WithDevice << "message.prop.with_divice";
        QTest::newRow("remote destroy switch")
            << Group::Key::RemoteDestroySwitch << "remoteDestorySwitch";
        QTest::newRow("reply type")
            << Message::Key::ReplyType << "message.prop.ref_original_msg_type";
        QTest::newRow("seq no") << Message::Key::SeqNo << "message.prop.seqNo";
        QTest::newRow("encrypt version") << Message::CurrentEncryptVersion << "1";
        QTest::newRow("ctrl kind") << Message::Value::TypeCtrl << "message.prop.type.ctrl";
        QTest::newRow("log collection") << Message::Value::MsgTypeLogCollection << "collect_log";
        QTest::newRow("attention translate")
            << Message::Value::MsgTypeTranslateAttention << "translate_atten_msg";
        QTest::newRow("bulk destroy receipt")
            << Message::Value::MsgTypeBulkDestroyReceipt << "bulk_remote_destroy_receipts";
        QTest::newRow("software key") << Message::Value::Velsk << "orvo.sw";
        QTest::newRow("replay type") << Attachment::Key::ReplayMsgType << "rMsgType";
        QTest::newRow("replay head") << Attachment::Key::ReplayMsgEncryptHead << "rMsgEncryptHead";
        QTest::newRow("reply content") << Attachment::Key::ReplyMsgContent << "rMsgContent";
        QTest::newRow("binding id") << UserVCard::Key::Extension::BindingId << "binding_ID";
        QTest::newRow("dump bucket") << FileServer::DumpBucket << "com-quemato-mobile-zira-dumps";
        QTest::newRow("cloud prefix") << Common::TavokFilePrefix << "tavok_";
        QTest::newRow("group manager list") << Group::Key::managerList << "managerlist";
        QTest::newRow("security group") << Group::Value::SecurityGroup << "security_group";
    }
    void wireWords() {
        QFETCH(QString, constant);
        QFETCH(QString, expected);
        QCOMPARE(constant, expected);
    }

    // Same text, different constants; and words that differ only in case stay apart.
    void sharedValuesStayDistinct() {
        QCOMPARE(Common::Value::SwitchOn, UserVCard::Value::SwitchOn);
        QVERIFY(&Common::Value::SwitchOn != &UserVCard::Value::SwitchOn);
        QCOMPARE(Common::Value::SwitchClose, UserSettings::Value::AppLockClose);
        QCOMPARE(Message::Key::StorageSize, Attachment::Key::SourceSize);
        QCOMPARE(Group::Key::ScreenshotPunish, UserVCard::Key::Extension::ScreenshotPunish);
        QCOMPARE(Group::Key::ScreenshotPunish, QStringLiteral("screenshot_punish"));
        QVERIFY(UserVCard::Value::GenderMale != UserVCard::Value::GenderMaleVCard);
        QCOMPARE(UserVCard::Value::GenderMaleVCard, QStringLiteral("male"));
        QCOMPARE(XmppServer::Domain, XmppServer::Host);
        QCOMPARE(SipServer::Domain, SipServer::Host);
    }

    // The storage key pair is deployment data: empty until a deployment file supplies
    // it, and refused when it has the wrong form.
    void storageKeysComeFromDeployment_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("appKey");
        const QString key40 = QStringLiteral("Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_Ab0-_");
        const QString sec40 = QStringLiteral("zZ9_zZ9_zZ9_zZ9_zZ9_zZ9_zZ9_zZ9_zZ9_zZ9_");
        QTest::newRow("pair")
            << QStringLiteral("[fileServer]\nappKey=%1\nsecretKey=%2\n").arg(key40, sec40) << true
            << key40;
        QTest::newRow("short key")
            << QStringLiteral("[fileServer]\nappKey=abc\nsecretKey=%1\n").arg(sec40) << false
            << QString();
        QTest::newRow("plus sign")
            << QStringLiteral("[fileServer]\nappKey=%1\nsecretKey=%2\n")
                   .arg(QString(key40).replace(0, 1, QLatin1Char('+')), sec40)
            << false << QString();
        QTest::newRow("half pair")
            << QStringLiteral("[fileServer]\nappKey=%1\n").arg(key40) << false << QString();
        // A refused file changes nothing, not even its valid parts.
        QTest::newRow("good keys, base without scheme")
            << QStringLiteral("[protocol]\nnamespaceBase=im.example.org\n[fileServer]\nappKey=%"
                              "1\nsecretKey=%2\n")
                   .arg(key40, sec40)
            << false << QString();
        QTest::newRow("no keys") << QStringLiteral(
                                        "[protocol]\nnamespaceBase=https://im.example.org/\n")
                                 << true << QString();
    }
    void storageKeysComeFromDeployment() {
        QFETCH(QString, ini);
        QFETCH(bool, accepted);
        QFETCH(QString, appKey);
        QVERIFY(FileServer::AppKey().isEmpty());
        QVERIFY(FileServer::SecretKey().isEmpty());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deployment.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
        f.close();

        QString error;
        QCOMPARE(DeploymentSettings::load(path, &error), accepted);
        QCOMPARE(FileServer::AppKey(), appKey);
        QCOMPARE(FileServer::SecretKey().isEmpty(), appKey.isEmpty());
        if (!accepted) {
            QCOMPARE(DeploymentSettings::namespaceBase(),
                     DeploymentSettings::defaultNamespaceBase());
            QVERIFY(!error.isEmpty());
            // A refused value is not echoed: it may be a real secret with a typo.
            QVERIFY(!error.contains(QLatin1String("zZ9_")));
        }
    }

    void namespaceBaseIsConfigurable() {
        QCOMPARE(iqNamespace(QStringLiteral("mucvote#create")),
                 DeploymentSettings::defaultNamespaceBase() + "/protocol/xmpp/iq/mucvote#create");
        DeploymentSettings::setNamespaceBase(QStringLiteral("https://im.example.org//"));
        QCOMPARE(iqNamespace(QStringLiteral("uploadtoken")),
                 QStringLiteral("https://im.example.org/protocol/xmpp/iq/uploadtoken"));
        QCOMPARE(presenceNamespace(QStringLiteral("deletesession")),
                 QStringLiteral("https://im.example.org/protocol/xmpp/presence/deletesession"));
        QCOMPARE(serverReceiptsNamespace(),
                 QStringLiteral("https://im.example.org/protocol/xmpp/extend/server-receipts"));
        static const IqXmlns xlns("querybot");
        QCOMPARE(QString(xlns), QStringLiteral("https://im.example.org/protocol/xmpp/iq/querybot"));
        DeploymentSettings::setNamespaceBase(QString());
        QCOMPARE(QString(xlns),
                 DeploymentSettings::defaultNamespaceBase() + "/protocol/xmpp/iq/querybot");
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
