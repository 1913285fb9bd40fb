#pragma once

// The fading highlights of the emoji panel's cells and of the skin-tone picker's forms: a
// highlight fades in on the cell under the pointer and out of the cell it left, each from the
// moment of the change. Key +(i + 1) is cell i fading in, -(i + 1) fading out; the value is
// the start time in getms() milliseconds.
//
// User-interface thread only.

#include "core/types.h"
#include "ui/animation/animation.h"

#include <QList>
#include <QMap>

class EmojiHoverFades {
public:
    // Moves the highlight from cell `from` to cell `to` (either -1 for none): the cell left
    // starts fading out now unless it already does, the cell entered fading in. True when an
    // entry went into an empty map, so that the owner starts its animation.
    bool move(int from, int to, uint64 now) {
        bool first = false;
        auto add = [&](int key) {
            if (_fades.contains(key)) return;
            if (_fades.isEmpty()) first = true;
            _fades.insert(key, now);
        };
        if (from >= 0) {
            _fades.remove(from + 1);
            add(-(from + 1));
        }
        if (to >= 0) {
            _fades.remove(-(to + 1));
            add(to + 1);
        }
        return first;
    }

    // One step at time now: apply(cell, strength) for every entry, strength 0..1 moving
    // linearly over duration ms; finished entries are dropped. True while entries remain.
    template <typename Apply>
    bool step(uint64 now, double duration, Apply apply) {
        for (auto i = _fades.begin(); i != _fades.end();) {
            const int cell = qAbs(i.key()) - 1;
            const bool in = i.key() > 0;
            const double dt =
                anim::progress(now > i.value() ? double(now - i.value()) : 0., duration);
            if (dt >= 1.) {
                apply(cell, in ? 1. : 0.);
                i = _fades.erase(i);
            } else {
                apply(cell, in ? dt : 1. - dt);
                ++i;
            }
        }
        return !_fades.isEmpty();
    }

    // The cells with a running fade.
    QList<int> cells() const {
        QList<int> result;
        for (auto i = _fades.cbegin(); i != _fades.cend(); ++i) result.append(qAbs(i.key()) - 1);
        return result;
    }
    bool isEmpty() const { return _fades.isEmpty(); }
    void clear() { _fades.clear(); }

private:
    QMap<int, uint64> _fades;
};
