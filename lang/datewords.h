#pragma once

// The short date words of date separators and date columns.

#include "lang/lang.h"

#include "core/types.h"

#include <QLocale>

class QDate;
class QDateTime;
class QTime;

// Month and day ("Mar 5th" in the built-in language), with the year when the date lies in
// another year and more than three calendar months from the current one. Today comes from
// unixtime() (so a test clock moves it), in local time. "MONTH_ERR" for an invalid date.
LangString langDayOfMonth(const QDate &date);

// The weekday's short name (lng_weekday1 … lng_weekday7); "DAY_ERR" for an invalid date.
LangString langDayOfWeek(const QDate &date);

// The locale that writes the interface's times and dates (their formats, AM/PM words, month and
// day names), so that they speak the program's language (cLang) whatever the machine's: the
// system locale when its language is the program's, keeping that country's conventions; else
// the program language's own locale ("en" is en_US, "zh" zh_CN). With a language file of the
// user's own (cLang -1) the system locale's.
QLocale langLocaleFor(int32 language, const QLocale &system);
QLocale langLocale();

// A time in the interface time format (cTimeFormat), as langLocale() writes it.
QString langTimeText(const QTime &time);
// A date and time in langLocale()'s long format (the pointer's tip on a message time).
QString langLongDateTimeText(const QDateTime &dateTime);
