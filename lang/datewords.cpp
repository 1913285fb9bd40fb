#include "lang/datewords.h"

#include "core/settings.h"
#include "core/types.h"
#include "lang/langresources.h"

#include <QDate>
#include <QDateTime>

namespace {

// The language setting's value for the built-in English texts.
constexpr int32 kBuiltInLanguage = 0;

QString monthWord(int month) {
    static const char *const words[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return cLang() == kBuiltInLanguage ? QString::fromLatin1(words[month - 1])
                                       : QString::number(month);
}

// The day of the month; in the built-in language with its ordinal suffix (1st, 2nd, 3rd,
// 4th, 11th to 13th, 21st, 22nd, 23rd, 31st). Other languages place the day in their own text.
QString dayWord(int day) {
    const QString number = QString::number(day);
    if (cLang() != kBuiltInLanguage) return number;
    const int tens = day % 100 / 10, last = day % 10;
    const char *suffix = "th";
    if (tens != 1 && last == 1) suffix = "st";
    else if (tens != 1 && last == 2) suffix = "nd";
    else if (tens != 1 && last == 3) suffix = "rd";
    return number + QLatin1String(suffix);
}

} // namespace

LangString langDayOfMonth(const QDate &date) {
    const int month = date.month();
    if (!date.isValid() || month < 1 || month > 12) return QStringLiteral("MONTH_ERR");
    const QDate today = QDateTime::fromSecsSinceEpoch(unixtime()).date();
    const int year = date.year(), thisYear = today.year(), thisMonth = today.month();
    const bool withoutYear = year == thisYear ||
                             (year == thisYear + 1 && (month + 12) - thisMonth <= 3) ||
                             (year == thisYear - 1 && (thisMonth + 12) - month <= 3);
    const QString day = dayWord(date.day());
    if (withoutYear) return lng_month_day(lt_month, monthWord(month), lt_day, day);
    return lng_month_day_year(lt_month, monthWord(month), lt_day, day, lt_year,
                              QString::number(year));
}

LangString langDayOfWeek(const QDate &date) {
    const int weekday = date.dayOfWeek();
    if (weekday < 1 || weekday > 7) return QStringLiteral("DAY_ERR");
    return lang(LangKey(lng_weekday1 + weekday - 1));
}

QLocale langLocaleFor(int32 language, const QLocale &system) {
    if (language < 0 || language >= kLanguageCount) return system;
    const QLocale own(QString::fromLatin1(LanguageCodes[language]));
    return system.language() == own.language() ? system : own;
}

QLocale langLocale() {
    // Asked for at every paint of a time: made again only when the language changes.
    static int32 madeFor = -2;
    static QLocale made;
    if (madeFor != cLang()) {
        made = langLocaleFor(cLang(), QLocale::system());
        madeFor = cLang();
    }
    return made;
}

QString langTimeText(const QTime &time) { return langLocale().toString(time, cTimeFormat()); }

QString langLongDateTimeText(const QDateTime &dateTime) {
    const QLocale locale = langLocale();
    return locale.toString(dateTime, locale.dateTimeFormat(QLocale::LongFormat));
}
