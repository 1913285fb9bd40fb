#pragma once

// The country table of the sign-in screens: 231 rows of English name, two-letter key and
// calling code, ordered by name in code-point order. The key is the ISO 3166-1 alpha-2 code
// and the code the E.164 country code, except that the first "Saint Helena" row carries
// Ascension's 247 and the second the key "SH2" with 290, "Diego Garcia" carries the key IO
// with 246, and the North American members other than Canada, the Dominican Republic, Puerto
// Rico and the USA carry "1" and their area code.
//
// Two maps over the table, filled once on first use and read-only afterwards: by calling code
// (a code that several rows share gives the one later in the table: "1" is the USA, "7" the
// Russian Federation, "599" Curaçao) and by key.
//
// User-interface thread only.

#include <QHash>
#include <QString>

// One row: three UTF-8 constants that live as long as the program.
struct CountryInfo {
    const char *name;
    const char *iso2;
    const char *code;
};

constexpr int countriesCount = 231;
extern const CountryInfo countries[countriesCount];

using CountriesByCode = QHash<QString, const CountryInfo *>;
using CountriesByISO2 = QHash<QString, const CountryInfo *>;

// Builds both maps unless they are built.
void initCountries();
// Build the maps first when needed.
const CountriesByCode &countriesByCode();
const CountriesByISO2 &countriesByISO2();

// The longest prefix of the digits that is a calling code of the table, or empty. Reads the
// by-code map as it stands and never builds it: before a field has been made, nothing is
// known.
QString findValidCode(QString digits);

// The key of the country a country field showed last (empty at start); the country chooser
// puts it first.
extern QString lastValidISO;
