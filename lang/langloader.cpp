#include "lang/langloader.h"

#include "lang/langtable.h"

#include <algorithm>

LangLoader::LangLoader() { std::fill(std::begin(_found), std::end(_found), false); }

void LangLoader::error(const QString &text) { _errors.push_back(text); }

void LangLoader::warning(const QString &text) const { _warnings.push_back(text); }

const QString &LangLoader::errors() const {
    if (_errorsText.isEmpty() && !_errors.isEmpty()) {
        _errorsText = _errors.join(QLatin1Char('\n'));
    }
    return _errorsText;
}

const QString &LangLoader::warnings() const {
    if (!_missingKeysListed) {
        for (int key = 0; key < lngkeys_cnt; ++key) {
            if (!_found[key]) {
                warning(QStringLiteral("No value found for key '%1'")
                            .arg(QLatin1String(langKeyName(LangKey(key)))));
            }
        }
        _missingKeysListed = true;
    }
    if (_warningsText.isEmpty() && !_warnings.isEmpty()) {
        _warningsText = _warnings.join(QLatin1Char('\n'));
    }
    return _warningsText;
}

void LangLoader::foundKeyValue(LangKey key) {
    if (LangTable::valid(key)) _found[key] = true;
}

bool LangLoader::feedKeyValue(LangKey key, const QString &value) {
    if (!LangTable::valid(key)) return false;
    _found[key] = true;
    LangString &original = LangTable::originals[key];
    if (original.isEmpty()) {
        const LangString &current = LangTable::values[key];
        original = current.isEmpty() ? QString(QStringLiteral("{}")) : QString(current);
    }
    LangTable::values[key] = value;
    return true;
}
