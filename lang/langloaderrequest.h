#pragma once

// The keys a language file is read for. Empty: the file is applied to the language table.
// Otherwise only the requested keys are read and returned; a request holding lngkeys_cnt
// reads every known key.

#include "lang/lang_keys.h"

#include <QMap>

class LangLoaderRequest {
public:
    LangLoaderRequest() = default;
    LangLoaderRequest(LangKey key) { _keys.insert(key, true); }
    LangLoaderRequest(LangKey key1, LangKey key2, LangKey key3) {
        _keys.insert(key1, true);
        _keys.insert(key2, true);
        _keys.insert(key3, true);
    }

    bool isEmpty() const { return _keys.isEmpty(); }
    bool contains(LangKey key) const { return _keys.contains(key); }

private:
    QMap<LangKey, bool> _keys;
};
