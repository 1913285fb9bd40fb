#include "protocol/XmppUtils.h"

#include <QtTest/QtTest>

using namespace Xmpp::Utils;

class TestXmppUtils : public QObject {
    Q_OBJECT

private slots:
    void groupName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("createTime");
        QTest::newRow("user, time") << "u1001_1700000000123"
                                    << "u1001"
                                    << "1700000000123";
        QTest::newRow("two underscores") << "u1_2_3"
                                         << "u1"
                                         << "";
        QTest::newRow("no underscore") << "u1001"
                                       << "u1001"
                                       << "";
        QTest::newRow("leading underscore") << "_123"
                                            << ""
                                            << "123";
        QTest::newRow("trailing underscore") << "u5_"
                                             << "u5"
                                             << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void groupName() {
        QFETCH(QString, name);
        QFETCH(QString, creator);
        QFETCH(QString, createTime);
        QCOMPARE(groupNameToCreator(name), creator);
        QCOMPARE(groupNameToCreateTime(name), createTime);
    }

    void valueWords() {
        QVERIFY(boolByTruth("true"));
        for (const char *no : {"True", "1", "TRUE", " true", ""}) QVERIFY2(!boolByTruth(no), no);
        QVERIFY(boolBySwitch("on") && !boolBySwitch("On") && !boolBySwitch("open"));
        QVERIFY(boolByState("open") && !boolByState("on"));
        QCOMPARE(truthByBool(false), QString("false"));
        QCOMPARE(switchByBool(true), QString("on"));
        QCOMPARE(stateByBool(false), QString("close"));
        QCOMPARE(stringByList({}), QString("[]"));
        QCOMPARE(stringByList({"a", "b"}), QString("[a, b]"));
        QCOMPARE(stringByMap({}), QString("{}"));
        QCOMPARE(stringByMap({{"u1", "Ann"}, {"u2", ""}}), QString("{u1: Ann, u2: }"));
        QCOMPARE(fromJsonArrayString(R"(["a", 1, "b"])"), (QStringList{"a", "", "b"}));
        QCOMPARE(fromJsonArrayString("{}"), QStringList());
        QCOMPARE(bindingIdToOrvoType("orvo.usb_123_4"), QString("orvo.usb"));
    }
};

QTEST_APPLESS_MAIN(TestXmppUtils)
#include "tst_xmpputils.moc"
