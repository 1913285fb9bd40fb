#pragma once

// The short date words of date separators and date columns.

#include "lang/lang.h"

class QDate;

// Month and day ("Mar 5th" in the built-in language), with the year when the date lies in
// another year and more than three calendar months from the current one. Today comes from
// unixtime() (so a test clock moves it), in local time. "MONTH_ERR" for an invalid date.
LangString langDayOfMonth(const QDate &date);

// The weekday's short name (lng_weekday1 … lng_weekday7); "DAY_ERR" for an invalid date.
LangString langDayOfWeek(const QDate &date);
