#pragma once

// Serves the toolkit's own menu texts (the macOS application menu, the edit menus of text
// inputs) from the language table, so they follow the program's language. Installed once
// by the application after the language file has been loaded.

#include <QTranslator>

class Translator : public QTranslator {
public:
    Translator() = default;
    ~Translator() override;

    // The program's text for (context, source text), compared exactly; a null string for any
    // other pair, which leaves the toolkit's own text in place. "%1" stays for the toolkit to
    // fill with the application's name.
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
};
