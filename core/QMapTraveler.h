#pragma once

// Walks a map in key order until a visitor says it is done: the lists that copy or search
// rows of an id-keyed map (cloud categories, contacts under departments, directory nodes).

#include <QMap>

#include <functional>
#include <type_traits>

namespace Utils {

// Calls visit on each key and value, in key order, until it returns true. True when it stopped
// early, false when it visited every entry (or the map is empty). The visitor may change the
// values, not the keys or the map's entries.
// (The visitor's type takes no part in deducing K and V, so a lambda may be passed.)
template <typename K, typename V>
bool QMapTraveler(
    QMap<K, V> &map,
    const typename std::common_type<std::function<bool(const K &, V &)>>::type &visit) {
    for (auto i = map.begin(), end = map.end(); i != end; ++i) {
        if (visit(i.key(), i.value())) return true;
    }
    return false;
}

} // namespace Utils
