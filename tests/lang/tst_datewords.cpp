// Date words with a clock the test sets.

#include "core/settings.h"
#include "lang/datewords.h"
#include "support/fakes/FakeClock.h"

#include <QDate>
#include <QDateTime>
#include <QtTest>

#include <initializer_list>
#include <utility>

namespace {

// Noon lies far from both midnights, so the local date read back from this time is the intended
// day. The int32 can hold times up to January 2038.
int32 noonOf(const QDate &day) {
    return int32(QDateTime(day, QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch());
}

} // namespace

class DateWordsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The language is a global setting, so
    // without this a test that ends in another language would change the texts the next one sees.
    void init() { cSetLang(0); }

    void dayOfMonth_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // Two current days are needed to reach a near date on both sides of New Year: from
        // February the end of last year is close, from October the start of the next.
        const QDate feb(2018, 2, 10), oct(2018, 10, 10);
        // Within the current year the distance does not matter: December is ten months off and
        // still goes without its year.
        QTest::newRow("later this year") << feb << QDate(2018, 12, 31) << "Dec 31st";
        QTest::newRow("soon this year") << feb << QDate(2018, 3, 1) << "Mar 1st";
        // This row and the next mark the limit across New Year. From February 2018, November 2017
        // is three calendar months back and goes without a year; October 2017 is four back and
        // gets one.
        QTest::newRow("last year, 3 months") << feb << QDate(2017, 11, 30) << "Nov 30th";
        QTest::newRow("last year, 4 months") << feb << QDate(2017, 10, 31) << "Oct 31st, 2017";
        QTest::newRow("next year, far") << feb << QDate(2019, 5, 1) << "May 1st, 2019";
        // The bare month numbers, 1 and 2, are only one apart, but the real distance is eleven
        // months. The row fails if the years are left out of the subtraction.
        QTest::newRow("next year, 11 months") << feb << QDate(2019, 1, 1) << "Jan 1st, 2019";
        QTest::newRow("two years back") << feb << QDate(2016, 12, 31) << "Dec 31st, 2016";
        QTest::newRow("two years on") << feb << QDate(2020, 1, 1) << "Jan 1st, 2020";
        QTest::newRow("next year, 3 months") << oct << QDate(2019, 1, 15) << "Jan 15th";
        QTest::newRow("next year, 4 months") << oct << QDate(2019, 2, 1) << "Feb 1st, 2019";
        // The same trap looking back: months 12 and 10 are two apart, yet December 2017 lies ten
        // months before October 2018.
        QTest::newRow("last year from October") << oct << QDate(2017, 12, 1) << "Dec 1st, 2017";
        // The ordinal suffix of every day that differs from "th", and the teens that keep it.
        for (const auto &[day, word] :
             std::initializer_list<std::pair<int, const char *>>{{2, "Mar 2nd"},
                                                                 {3, "Mar 3rd"},
                                                                 {4, "Mar 4th"},
                                                                 {11, "Mar 11th"},
                                                                 {12, "Mar 12th"},
                                                                 {13, "Mar 13th"},
                                                                 {21, "Mar 21st"},
                                                                 {22, "Mar 22nd"},
                                                                 {23, "Mar 23rd"},
                                                                 {30, "Mar 30th"}})
            QTest::newRow(word) << feb << QDate(2018, 3, day) << word;
        QTest::newRow("invalid") << feb << QDate() << "MONTH_ERR";
        // Qt makes a QDate invalid when its day does not exist, so 30 February takes the same path
        // as an empty date.
        QTest::newRow("invalid day") << feb << QDate(2018, 2, 30) << "MONTH_ERR";
    }
    void dayOfMonth() {
        QFETCH(QDate, today);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        TestSupport::FakeClock clock(1000, noonOf(today));
        // Declared after the clock whose address it is given, so it is destroyed first and the
        // clock outlives its use.
        TestSupport::ScopedClock useClock(&clock);
        QCOMPARE(QString(langDayOfMonth(date)), expected);
    }

    // Other languages get numbers alone: their own texts place the day.
    void otherLanguagesTakeMonthNumbers() {
        // Today is in February 2018, so March 2018 goes without a year and December 2016 carries
        // it: the rule for the year is the same as in English. Only the month name and the ordinal
        // suffix go, and the error text stays.
        TestSupport::FakeClock clock(1000, noonOf(QDate(2018, 2, 10)));
        TestSupport::ScopedClock useClock(&clock);
        cSetLang(1);
        QCOMPARE(QString(langDayOfMonth(QDate(2018, 3, 5))), QStringLiteral("3 5"));
        cSetLang(-1);
        QCOMPARE(QString(langDayOfMonth(QDate(2016, 12, 5))), QStringLiteral("12 5, 2016"));
        QCOMPARE(QString(langDayOfMonth(QDate())), QStringLiteral("MONTH_ERR"));
    }

    // No clock is set, as a weekday depends on the date alone. QDate numbers Monday 1 and Sunday
    // 7, so these dates cover both ends of that range, and the invalid date covers 0.
    void dayOfWeek() {
        QCOMPARE(QString(langDayOfWeek(QDate(2018, 2, 11))), QStringLiteral("Sun"));
        QCOMPARE(QString(langDayOfWeek(QDate(2018, 2, 12))), QStringLiteral("Mon"));
        QCOMPARE(QString(langDayOfWeek(QDate(2018, 2, 10))), QStringLiteral("Sat"));
        QCOMPARE(QString(langDayOfWeek(QDate())), QStringLiteral("DAY_ERR"));
    }

    void datePatterns() {
        // A day and a month of one digit each, and different, show both the order of the parts and
        // which of them are padded with a zero.
        const QDate date(2018, 3, 5);
        QCOMPARE(date.toString(lang(lng_date_format)), QStringLiteral("5.03.18"));
        QCOMPARE(date.toString(lang(lng_date_m_d_format)), QStringLiteral("03.05"));
    }

    // Times and dates speak the program's language, not the machine's: a Chinese machine
    // running the English interface writes "PM", and its own language keeps its country.
    void localeFollowsLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("time"); // 13:05 in "APh:mm"
        // The system's language is not English, so its country is of no use and the plain en_US is
        // taken. The British machine below already speaks English and keeps en_GB.
        QTest::newRow("English on a Chinese machine") << 0 << "zh_CN"
                                                      << "en_US"
                                                      << "PM1:05";
        QTest::newRow("English on a British machine") << 0 << "en_GB"
                                                      << "en_GB"
                                                      << "PM1:05";
        // Qt's C locale is a language of its own, not English, so it is replaced too.
        QTest::newRow("English on the C locale") << 0 << "C"
                                                 << "en_US"
                                                 << "PM1:05";
        QTest::newRow("Chinese on an American machine") << 1 << "en_US"
                                                        << "zh_CN"
                                                        << "下午1:05";
        QTest::newRow("Chinese on a Taiwanese machine") << 1 << "zh_TW"
                                                        << "zh_TW"
                                                        << "下午1:05";
        // With the user's own language file the program cannot name a locale from the setting, so
        // the system's is kept whole. A number that stands for no known language, as in the next
        // row, ends the same way.
        QTest::newRow("own language file") << -1 << "de_DE"
                                           << "de_DE"
                                           << "PM1:05";
        QTest::newRow("unknown setting") << 7 << "de_DE"
                                         << "de_DE"
                                         << "PM1:05";
    }
    void localeFollowsLanguage() {
        QFETCH(int, language);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        // The system locale is passed in rather than read from the machine, so each row can play
        // any machine and the result does not depend on where the test runs.
        const QLocale got = langLocaleFor(language, QLocale(system));
        QCOMPARE(got.name(), expected);
        QTEST(got.toString(QTime(13, 5), QStringLiteral("APh:mm")), "time");
    }

    // The interface's own time texts go through that locale in the time format set at start.
    void timeTexts() {
        // init() resets the language but not the time format, which is global as well, so it is
        // kept here and put back below.
        const QString kept = cTimeFormat();
        cSetLang(0);
        cSetTimeFormat(QStringLiteral("h:mm AP"));
        QCOMPARE(langTimeText(QTime(13, 5)), QStringLiteral("1:05 PM"));
        cSetLang(1);
        // The format decides where the marker stands and the locale only supplies its word, so it
        // follows the time here although Chinese usually puts it first.
        QCOMPARE(langTimeText(QTime(13, 5)), QStringLiteral("1:05 下午"));
        cSetTimeFormat(kept);
        const QDateTime at(QDate(2026, 12, 19), QTime(13, 5));
        // The language is still 1 here. Only the month and day are looked for, which leaves the
        // rest of the long text free to follow the locale.
        QVERIFY(langLongDateTimeText(at).contains(QStringLiteral("12月19日")));
        cSetLang(0);
        QVERIFY2(langLongDateTimeText(at).contains(QStringLiteral("December 19")),
                 qPrintable(langLongDateTimeText(at)));
    }
};

QTEST_GUILESS_MAIN(DateWordsTest)
#include "tst_datewords.moc"
