// The digit groups of phone numbers by calling code: the longest code of the table that
// starts the number, then that code's groups.

#include "core/phonenumbers.h"

#include <QtTest>

class PhoneNumbersTest : public QObject {
    Q_OBJECT

private slots:
    void groups_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QVector<int>>("groups");
        QTest::newRow("empty") << "" << QVector<int>();
        QTest::newRow("3: no code") << "3" << QVector<int>();
        QTest::newRow("38: no code") << "38" << QVector<int>();
        QTest::newRow("4: no code") << "4" << QVector<int>();
        QTest::newRow("plus") << "+7" << QVector<int>();
        QTest::newRow("7") << "7" << QVector<int>{1, 3, 3, 2, 2};
        QTest::newRow("7 and ten digits") << "79161234567" << QVector<int>{1, 3, 3, 2, 2};
        QTest::newRow("86") << "86" << QVector<int>{2, 3, 4, 4};
        QTest::newRow("44") << "44" << QVector<int>{2, 4, 6};
        QTest::newRow("49") << "49" << QVector<int>{2, 3, 8};
        QTest::newRow("91") << "91" << QVector<int>{2, 5, 5};
        QTest::newRow("380") << "380" << QVector<int>{3, 2, 3, 2, 2};
        QTest::newRow("247") << "247" << QVector<int>{3, 4};
        QTest::newRow("1") << "1" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("12") << "12" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("124") << "124" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1249: no key") << "1249" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1242") << "1242" << QVector<int>{4, 3, 4};
        QTest::newRow("1242 and more") << "12425551234" << QVector<int>{4, 3, 4};
        QTest::newRow("1340: no key") << "1340" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1345: no key") << "1345" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1440: key without a country") << "1440" << QVector<int>{4, 3, 4};
        QTest::newRow("43: no groups") << "43" << QVector<int>{2};
        QTest::newRow("852: no groups") << "852" << QVector<int>{3};
        QTest::newRow("599: no groups") << "599" << QVector<int>{3};
        QTest::newRow("1 and a letter") << "1a" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("a space first") << " 86" << QVector<int>();
    }
    void groups() {
        QFETCH(QString, number);
        QFETCH(QVector<int>, groups);
        QCOMPARE(phoneNumberParse(number), groups);
    }

    // Every code of the table is found, and its first element is its own length: 226 codes,
    // counted over all one- to four-digit numbers that are a code by themselves.
    void wholeTable() {
        int codes = 0;
        for (int value = 1; value < 10000; ++value) {
            const QString code = QString::number(value);
            const QVector<int> groups = phoneNumberParse(code);
            if (!groups.isEmpty() && groups.first() == code.size()) ++codes;
        }
        QCOMPARE(codes, 226);
    }
};

QTEST_GUILESS_MAIN(PhoneNumbersTest)
#include "tst_phonenumbers.moc"
