/*
 * Turns a paragraph's character classes into levels in one forward pass. run() hands classes to
 * handlers, which either stretch the pending run [_sor, _eor] or close it; close() writes the
 * run's levels, raised from the level the embedding stack holds at that moment. Handlers therefore
 * close a run before they change the stack. Neutrals wait unwritten until a later letter, number,
 * embedding or the paragraph's end decides which side they join. A pass object keeps all this as
 * state that run() doesn't fully reset, so it serves one paragraph.
 */
#include "ui/text/textbidi.h"

namespace {

constexpr unsigned kMaxLevel = 61; // embeddings that would reach it are ignored

using D = QChar::Direction;

// The embedding state: the saved levels and override flags of the open embeddings.
class BidiControl {
public:
    explicit BidiControl(bool rtl) : _base(rtl), _level(rtl ? 1 : 0) {}

    D basicDirection() const { return _base ? QChar::DirR : QChar::DirL; }
    D direction() const { return (_level % 2) ? QChar::DirR : QChar::DirL; }
    unsigned level() const { return _level; }
    bool override() const { return _override; }
    bool canPop() const { return _count > 0; }
    // The level an embedding of this direction would open.
    unsigned nextLevel(bool rtl) const { return _level + ((bool(_level % 2) != rtl) ? 1 : 2); }
    void embed(bool rtl, bool override) {
        // From level 0 a right-to-left embedding opens level 1 and a left-to-right one level 2;
        // from level 1 they open 3 and 2, so parity tells the direction.
        const unsigned next = nextLevel(rtl);
        if (next > kMaxLevel || _count >= kMaxLevel) {
            return;
        }
        _stack[_count++] = {_level, _override};
        _level = next;
        _override = override;
    }
    void pdf() {
        // A PDF with nothing open changes nothing, so the base level can't be popped.
        if (!_count) {
            return;
        }
        --_count;
        _level = _stack[_count].level;
        _override = _stack[_count].override;
    }

private:
    struct Saved {
        unsigned level;
        bool override;
    };
    // Each embedding raises the level by at least one, so the level limit also bounds the depth of
    // this array.
    Saved _stack[kMaxLevel] = {};
    int _count = 0;
    bool _base = false;
    unsigned _level = 0;
    bool _override = false;
};

bool isNeutralOrWeakSeparator(D c) {
    switch (c) {
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirBN:
    case QChar::DirB:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON: return true;
    default: return false;
    }
}

class BidiPass {
public:
    BidiPass(const D *classes, int length, bool rtl, uchar *levels)
        : _classes(classes), _length(length), _levels(levels), _control(rtl) {}

    bool run();

private:
    // Index _length reads as a letter of the base direction: this imaginary letter settles
    // neutrals still waiting at the end.
    D classAt(int i) const { return (i >= _length) ? _control.basicDirection() : _classes[i]; }

    // Writes the run [sor, eor] at the current level raised for its direction d.
    void close(D d) {
        if (_eor < _sor) {
            return;
        }
        unsigned level = _control.level();
        // An override or an undecided direction keeps the embedding's level. Otherwise the level
        // gets the parity the run needs: at level 0, R gives 1 and a number 2; at level 1, L and
        // numbers give 2 and R stays 1.
        if (d != QChar::DirON && !_control.override()) {
            if (level % 2) {
                if (d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN) {
                    level += 1;
                }
            } else if (d == QChar::DirR) {
                level += 1;
            } else if (d == QChar::DirEN || d == QChar::DirAN) {
                level += 2;
            }
        }
        // Index _length, which run() also visits, has no slot in levels. Levels stop at 60 + 2 =
        // 62, so the mask drops nothing.
        for (int k = _sor; k <= _eor && k < _length; ++k) {
            _levels[k] = uchar(level & 0x3F);
        }
        _sor = _eor = _eor + 1;
    }

    // Gives boundary neutrals after a closed run the level before them; the class after.
    D skip() {
        const uchar fill = (_sor > 0) ? _levels[_sor - 1] : uchar(_control.level());
        D found = _control.basicDirection();
        while (_sor < _length) {
            found = _classes[_sor];
            if (found != QChar::DirBN) {
                break;
            }
            _levels[_sor++] = fill;
        }
        _eor = _sor;
        if (_sor >= _length) {
            found = _control.basicDirection();
        }
        return found;
    }

    void onL(int i);
    void onR(int i, D c);
    D onEN(int i);
    void onAN(int i);
    void onEmbed(int i, D c);
    void onPdf(int i);

    const D *_classes;
    int _length;
    uchar *_levels;
    BidiControl _control;
    bool _hasBidi = false;
    // Inclusive ends of the pending run; _eor is -1 until a character joins one, which the
    // handlers test with _eor >= 0.
    int _sor = 0, _eor = -1;
    D _dir = QChar::DirON;
    // _eorClass is the class the run last accepted, or ON while undecided; _lastStrong is the last
    // letter or embedding direction; _last is the previous class by which neutrals and numbers are
    // judged.
    D _eorClass = QChar::DirON, _lastStrong = QChar::DirON, _last = QChar::DirON;
};

void BidiPass::onL(int i) {
    if (_dir == QChar::DirON) {
        _dir = QChar::DirL;
    }
    switch (_last) {
    case QChar::DirL:
        _eor = i;
        _eorClass = QChar::DirL;
        break;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirEN:
    case QChar::DirAN:
        if (_eor >= 0) {
            close(_dir);
            _dir = _eorClass = skip();
        } else {
            _eor = i;
            _eorClass = _dir;
        }
        break;
    default:
        if (!isNeutralOrWeakSeparator(_last)) {
            break;
        }
        if (_dir == QChar::DirL) {
            _eor = i;
            _eorClass = QChar::DirL;
        } else if (_control.direction() == QChar::DirR) {
            // Inside right-to-left text the neutrals go with the embedding, not the letter: R WS L
            // gets 1 1 2 here, but 1 0 0 at a left-to-right base, through the next branch.
            if (_eorClass != QChar::DirR) {
                close(_dir);
                _eorClass = QChar::DirON;
                _dir = QChar::DirR;
            }
            _eor = i - 1;
            close(_dir);
            _dir = _eorClass = skip();
        } else if (_eorClass != QChar::DirL) {
            close(_dir);
            _eorClass = QChar::DirON;
            _dir = QChar::DirL;
            // The letter joins the neutrals' run: left behind, a right-to-left letter after
            // it would close it into its own run and give it an odd level.
            _eor = i;
        } else {
            _eor = i;
            _eorClass = QChar::DirL;
        }
        break;
    }
    _lastStrong = QChar::DirL;
}

void BidiPass::onR(int i, D c) {
    _hasBidi = true;
    if (_dir == QChar::DirON) {
        _dir = QChar::DirR;
    }
    switch (_last) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirAN:
        if (_eor >= 0) {
            close(_dir);
        }
        [[fallthrough]];
    case QChar::DirR:
    case QChar::DirAL:
        _dir = QChar::DirR;
        _eor = i;
        _eorClass = QChar::DirR;
        break;
    default:
        if (!isNeutralOrWeakSeparator(_last)) {
            break;
        }
        if (_eorClass == QChar::DirR || _eorClass == QChar::DirAL) {
            _eor = i;
            _eorClass = QChar::DirR;
        } else {
            // Neutrals in right-to-left surroundings join the new run: at a left-to-right base R
            // EN WS R gives 1 2 1 1. After left-to-right text they stay behind: L WS R gives 0 0
            // 1.
            if (_control.direction() == QChar::DirR || _lastStrong == QChar::DirR ||
                _lastStrong == QChar::DirAL) {
                close(_dir);
                _eor = i;
            } else {
                _eor = i - 1;
                close(_dir);
            }
            _dir = QChar::DirR;
            _eorClass = QChar::DirON;
        }
        break;
    }
    // AL is kept as AL although the run counts as R: onEN() looks for it to treat a following
    // number as Arabic.
    _lastStrong = c;
}

// A European number; after an Arabic letter it is handled as an Arabic one. Returns the class
// it was handled as.
D BidiPass::onEN(int i) {
    if (_lastStrong == QChar::DirAL) {
        onAN(i);
        return QChar::DirAN;
    }
    if (_dir == QChar::DirON) {
        _dir = (_lastStrong == QChar::DirL) ? QChar::DirL : QChar::DirEN;
    }
    // Neutrals before a number. After R they close with it; between two numbers in right-to-left
    // text they become a run of their own, so R EN WS EN gives 1 2 1 2 at a left-to-right base.
    const auto neutrals = [&] {
        if (_eorClass == QChar::DirR) {
            _eor = i - 1;
            close(_dir);
            _eorClass = QChar::DirEN;
            // AN serves for European numbers too, since close() raises both alike.
            _dir = QChar::DirAN;
        } else if (_eorClass == QChar::DirL ||
                   (_eorClass == QChar::DirEN && _lastStrong == QChar::DirL)) {
            _eor = i;
            _eorClass = QChar::DirEN;
        } else if (_dir == QChar::DirL) {
            _eor = i;
            _eorClass = QChar::DirEN;
        } else {
            close(_dir);
            _eor = i - 1;
            close(QChar::DirR);
            _eorClass = QChar::DirON;
            _dir = QChar::DirAN;
        }
    };
    switch (_last) {
    case QChar::DirET:
        // A terminator right before the number belongs to it, so the letters close alone: R ET EN
        // gives 1 2 2 at a left-to-right base.
        if (_lastStrong == QChar::DirR || _lastStrong == QChar::DirAL) {
            close(_dir);
            _dir = QChar::DirAN;
        }
        [[fallthrough]];
    case QChar::DirL:
    case QChar::DirEN:
        _eor = i;
        _eorClass = QChar::DirEN;
        break;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        if (_eor >= 0) {
            close(_dir);
        } else {
            _eor = i;
        }
        _eorClass = QChar::DirEN;
        _dir = QChar::DirAN;
        break;
    case QChar::DirES:
    case QChar::DirCS:
        // A lone separator between two numbers stays in the run: R EN CS EN gives 1 2 2 2 at a
        // left-to-right base.
        if (_eorClass == QChar::DirEN || _dir == QChar::DirAN) {
            _eor = i;
        } else {
            neutrals();
        }
        break;
    case QChar::DirBN:
    case QChar::DirB:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON: neutrals(); break;
    default: break;
    }
    return QChar::DirEN;
}

void BidiPass::onAN(int i) {
    _hasBidi = true;
    if (_dir == QChar::DirON) {
        _dir = QChar::DirAN;
    }
    const auto neutrals = [&] {
        if (_eorClass == QChar::DirR) {
            _eor = i - 1;
            close(_dir);
            _dir = QChar::DirAN;
        } else if (_eorClass == QChar::DirL ||
                   (_eorClass == QChar::DirEN && _lastStrong == QChar::DirL)) {
            _eor = i;
        } else if (_dir == QChar::DirL) {
            _eor = i;
        } else {
            close(_dir);
            _eor = i - 1;
            close(QChar::DirR);
            _dir = QChar::DirAN;
        }
        _eorClass = QChar::DirAN;
    };
    switch (_last) {
    case QChar::DirL:
    case QChar::DirAN:
        _eor = i;
        _eorClass = QChar::DirAN;
        break;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirEN:
        if (_eor >= 0) {
            close(_dir);
        } else {
            _eor = i;
        }
        _dir = QChar::DirAN;
        _eorClass = QChar::DirAN;
        break;
    // CS can tie two Arabic numbers together, ES can't: at a right-to-left base AN CS AN gives 2 2
    // 2, while AN ES AN goes through neutrals() and gives 2 1 2.
    case QChar::DirCS:
        if (_eorClass == QChar::DirAN) {
            _eor = i;
        } else {
            neutrals();
        }
        break;
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirBN:
    case QChar::DirB:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON: neutrals(); break;
    default: break;
    }
}

void BidiPass::onEmbed(int i, D c) {
    const bool rtl = (c == QChar::DirRLE || c == QChar::DirRLO);
    const bool override = (c == QChar::DirLRO || c == QChar::DirRLO);
    _hasBidi = _hasBidi || rtl;
    if (_control.nextLevel(rtl) >= kMaxLevel) {
        return; // too deep: ignored
    }
    // The outer run ends before the embedding character and must close while the outer level is
    // still current; the character itself belongs to the inner level.
    _eor = i - 1;
    close(_dir);
    _eor = i;
    _control.embed(rtl, override);
    _dir = _eorClass = _lastStrong = rtl ? QChar::DirR : QChar::DirL;
}

void BidiPass::onPdf(int i) {
    if (!_control.canPop()) {
        return;
    }
    // Text raised above the inner level closes first, so that the PDF doesn't share its level: RLE
    // L PDF gives 1 2 1 at a left-to-right base.
    if (_dir != _control.direction()) {
        _eor = i - 1;
        close(_dir);
        _dir = _control.direction();
    }
    _eor = i;
    close(_dir); // the PDF takes the inner level
    _control.pdf();
    _eorClass = QChar::DirON;
    _dir = _control.override() ? _control.direction() : QChar::DirON;
    _lastStrong = _control.direction();
}

bool BidiPass::run() {
    _hasBidi = (_control.basicDirection() == QChar::DirR);
    _dir = _lastStrong = _last = _control.basicDirection();
    const D first = classAt(0);
    if (first == QChar::DirL || first == QChar::DirR || first == QChar::DirEN ||
        first == QChar::DirAN) {
        _dir = QChar::DirON;
        _eorClass = first;
    } else {
        _eorClass = QChar::DirON;
    }
    for (int i = 0; i <= _length; ++i) {
        D c = classAt(i);
        switch (c) {
        case QChar::DirL: onL(i); break;
        case QChar::DirR:
        case QChar::DirAL: onR(i, c); break;
        case QChar::DirEN: c = onEN(i); break;
        case QChar::DirAN: onAN(i); break;
        case QChar::DirET:
            if (_last == QChar::DirEN) {
                c = QChar::DirEN;
                _eor = i;
                _eorClass = QChar::DirEN;
            }
            break;
        case QChar::DirNSM:
            // A combining mark extends a run that ends right before it; _last is left alone below,
            // so the next character sees what the mark follows.
            if (_eor == i - 1) {
                _eor = i;
            }
            break;
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO: onEmbed(i, c); break;
        case QChar::DirPDF: onPdf(i); break;
        default: break; // separators, neutrals, BN and isolates join the next closed run
        }
        if (i == _length) {
            break;
        }
        switch (c) {
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirS:
        case QChar::DirWS:
        case QChar::DirON:
            // Only the first separator or neutral after a letter or number keeps its class; a
            // second one turns _last into ON, so after R the sequence EN CS CS EN isn't taken as
            // one number.
            _last = (_last == QChar::DirL || _last == QChar::DirR || _last == QChar::DirEN ||
                     _last == QChar::DirAN || _last == QChar::DirAL)
                        ? c
                        : QChar::DirON;
            break;
        case QChar::DirNSM:
        case QChar::DirBN: break;
        case QChar::DirLRE:
        case QChar::DirLRO: _last = QChar::DirL; break;
        case QChar::DirRLE:
        case QChar::DirRLO: _last = QChar::DirR; break;
        // A number after left-to-right text leaves _last at L, so letters after it simply extend
        // the run: L EN L stays one run at level 0.
        case QChar::DirEN: _last = (_last == QChar::DirL) ? QChar::DirL : QChar::DirEN; break;
        default: _last = c; break;
        }
    }
    // The imaginary letter may have stretched _eor to _length, so it is set back. An all-L
    // paragraph at a left-to-right base gets its levels only here, as nothing closed before.
    _eor = _length - 1;
    if (_sor <= _eor) {
        close(_dir);
    }
    return _hasBidi;
}

} // namespace

bool textBidiLevels(const QChar::Direction *classes, int length, bool rtl, uchar *levels) {
    // Nothing is written for an empty paragraph; the answer matches the value run() starts from.
    if (length <= 0) {
        return rtl;
    }
    BidiPass pass(classes, length, rtl, levels);
    return pass.run();
}
