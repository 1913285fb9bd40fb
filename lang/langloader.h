#pragma once

// The base of the language-file loaders: the lookups that check what a file names against
// the key and tag tables, the store of a read value into the language table, and the
// errors and warnings of one load.

#include "lang/lang.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class LangLoader {
public:
    // The error lines joined by line feeds; empty when the load succeeded.
    const QString &errors() const;
    // The warning lines joined by line feeds. The first call appends "No value found for
    // key '%1'" for every key the file did not give, in key order.
    const QString &warnings() const;

    // The key a language file names by these bytes: a plain key by its name, a tagged key by
    // its name without "__tagged"; counted sub-keys have no file name. lngkeys_cnt when none.
    LangKey keyIndex(const QByteArray &name) const;
    // The tag of that name, or lngtags_cnt.
    ushort tagIndex(const QByteArray &name) const;
    // Whether the key's built-in text takes the tag (tagged keys only).
    bool tagReplaced(LangKey key, ushort tag) const;
    // The sub-key that holds form `index` of the key's counted tag, or lngkeys_cnt.
    LangKey subkeyIndex(LangKey key, ushort tag, ushort index) const;

    // Makes `value` the key's current text, keeping the built-in text as its original;
    // false (and nothing changes) for a value outside the table.
    [[nodiscard]] bool feedKeyValue(LangKey key, const QString &value);
    // Marks the key as given by the file (reading mode); ignores a value outside the table.
    void foundKeyValue(LangKey key);

protected:
    LangLoader();
    ~LangLoader() = default;

    void error(const QString &text);
    void warning(const QString &text) const;

private:
    QStringList _errors;
    mutable QStringList _warnings;
    mutable QString _errorsText;
    mutable QString _warningsText;
    mutable bool _missingKeysListed = false;
    bool _found[lngkeys_cnt];
};
