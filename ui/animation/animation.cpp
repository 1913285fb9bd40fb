#include "ui/animation/animation.h"

#include "core/types.h"

#include <QtMath>
#include <climits>
#include <cmath>

namespace {

AnimationManager *_manager = nullptr;

struct CosineCache {
    double dt;
    double value;
};
// Per thread; the libraries are linked into the program itself, so the fast model serves.
thread_local CosineCache lastCosine __attribute__((tls_model("initial-exec"))) = {0., 1.};

constexpr int kTimerInterval = 7;

// The value rounded to the nearest integer, halves upward; false (and nothing written) when
// the value is not a number or infinite, whose conversion to int would be undefined.
bool roundedInt(double value, int &out) {
    if (!std::isfinite(value)) return false;
    const double r = std::floor(value + 0.5);
    out = r <= double(INT_MIN) ? INT_MIN : r >= double(INT_MAX) ? INT_MAX : int(r);
    return true;
}

double channelOf(const QColor &c, int i) {
    switch (i) {
    case 0: return c.redF();
    case 1: return c.greenF();
    case 2: return c.blueF();
    default: return c.alphaF();
    }
}

// Sets one channel; a value that is not finite leaves it as it is.
void setChannel(QColor &c, int i, double value) {
    if (!std::isfinite(value)) return;
    value = qBound(0., value, 1.);
    switch (i) {
    case 0: c.setRedF(value); break;
    case 1: c.setGreenF(value); break;
    case 2: c.setBlueF(value); break;
    default: c.setAlphaF(value); break;
    }
}

} // namespace

namespace anim {

double linear(const double &delta, const double &dt) { return delta * dt; }

double sineInOut(const double &delta, const double &dt) {
    // One step moves several values (a colour's four channels, positions) at the same
    // progress: the cosine of the last progress is kept, the result is the same to the bit.
    CosineCache &cache = lastCosine;
    if (dt != cache.dt) {
        cache.value = std::cos(M_PI * dt);
        cache.dt = dt;
    }
    return -(delta / 2) * (cache.value - 1);
}

double easeInCirc(const double &delta, const double &dt) {
    return -delta * (std::sqrt(1 - dt * dt) - 1);
}

double easeOutCirc(const double &delta, const double &dt) {
    return delta * std::sqrt(1 - (dt - 1) * (dt - 1));
}

double progress(double ms, double duration) {
    if (!(duration > 0) || !std::isfinite(duration)) return 1.;
    const double dt = ms / duration;
    return std::isfinite(dt) ? dt : 1.;
}

ivalue::ivalue(int from) : _cur(from), _from(from), _delta(0) {}

ivalue::ivalue(int from, int to) : _cur(from), _from(from), _delta(double(to) - from) {}

void ivalue::start(int to) {
    _from = _cur;
    _delta = double(to) - _cur;
}

void ivalue::restart() {
    _delta = _from + _delta - _cur;
    _from = _cur;
}

void ivalue::update(double dt, transition func) { roundedInt(_from + func(_delta, dt), _cur); }

void ivalue::finish() {
    roundedInt(_from + _delta, _cur);
    _from = _cur;
    _delta = 0;
}

fvalue::fvalue(double from) : _cur(from), _from(from), _delta(0) {}

fvalue::fvalue(double from, double to) : _cur(from), _from(from), _delta(to - from) {}

void fvalue::start(double to) {
    _from = _cur;
    _delta = to - _cur;
}

void fvalue::restart() {
    _delta = _from + _delta - _cur;
    _from = _cur;
}

void fvalue::update(double dt, transition func) {
    const double value = _from + func(_delta, dt);
    if (std::isfinite(value)) _cur = value;
}

void fvalue::finish() {
    const double value = _from + _delta;
    if (std::isfinite(value)) _cur = value;
    _from = _cur;
    _delta = 0;
}

cvalue::cvalue(const QColor &from) : _cur(from) {
    for (int i = 0; i < 4; ++i) {
        _from[i] = channelOf(from, i);
        _delta[i] = 0;
    }
}

cvalue::cvalue(const QColor &from, const QColor &to) : _cur(from) {
    for (int i = 0; i < 4; ++i) {
        _from[i] = channelOf(from, i);
        _delta[i] = channelOf(to, i) - _from[i];
    }
}

void cvalue::start(const QColor &to) {
    for (int i = 0; i < 4; ++i) {
        _from[i] = channelOf(_cur, i);
        _delta[i] = channelOf(to, i) - _from[i];
    }
}

void cvalue::restart() {
    for (int i = 0; i < 4; ++i) {
        const double now = channelOf(_cur, i);
        _delta[i] = _from[i] + _delta[i] - now;
        _from[i] = now;
    }
}

void cvalue::update(double dt, transition func) {
    double channels[4];
    for (int i = 0; i < 4; ++i) {
        const double value = _from[i] + func(_delta[i], dt);
        // A value that is not finite leaves its channel as it is.
        channels[i] = std::isfinite(value) ? qBound(0., value, 1.) : channelOf(_cur, i);
    }
    _cur.setRgbF(channels[0], channels[1], channels[2], channels[3]);
}

void cvalue::finish() {
    for (int i = 0; i < 4; ++i) {
        setChannel(_cur, i, _from[i] + _delta[i]);
        _from[i] = channelOf(_cur, i);
        _delta[i] = 0;
    }
}

void startManager() {
    delete _manager;
    _manager = new AnimationManager();
}

void stopManager() {
    delete _manager;
    _manager = nullptr;
}

AnimationManager *manager() { return _manager; }

void start(Animated *obj) {
    if (_manager) _manager->start(obj);
}

void stop(Animated *obj) {
    if (_manager) _manager->stop(obj);
}

} // namespace anim

void Animated::animReset() { _animStarted = double(getms()); }

Animated::~Animated() {
    if (AnimationManager *manager = anim::manager()) manager->forget(this);
}

Animation::Animation(AnimationFunc *func) : _func(func) {}

void Animation::start() { anim::start(this); }

void Animation::stop() { anim::stop(this); }

bool Animation::animStep(double ms) { return _func->animStep(ms); }

Animation::~Animation() {
    delete _func;
    _func = nullptr;
}

AnimationManager::AnimationManager() {
    _timer.setSingleShot(false);
    _timer.setInterval(kTimerInterval);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &AnimationManager::timeout);
}

void AnimationManager::insertActive(Animated *obj) {
    if (obj->_animIndex >= 0) return;
    obj->_animIndex = int(_active.size());
    _active.push_back(obj);
}

void AnimationManager::removeActive(Animated *obj) {
    const int index = obj->_animIndex;
    if (index < 0) return;
    Animated *last = _active.back();
    _active[size_t(index)] = last;
    last->_animIndex = index;
    _active.pop_back();
    obj->_animIndex = -1;
}

void AnimationManager::start(Animated *obj) {
    obj->animReset();
    if (_iterating) {
        _starting.insert(obj);
        if (!_stopping.isEmpty()) _stopping.remove(obj);
    } else {
        if (_active.empty()) _timer.start(kTimerInterval);
        insertActive(obj);
    }
    obj->_animating = true;
}

void AnimationManager::stop(Animated *obj) {
    if (_iterating) {
        _stopping.insert(obj);
        if (!_starting.isEmpty()) _starting.remove(obj);
    } else {
        removeActive(obj);
        if (_active.empty()) _timer.stop();
    }
    obj->_animating = false;
}

void AnimationManager::forget(Animated *obj) {
    // The object is still alive here: it leaves the running list now, so that nothing reads
    // it after its destruction.
    removeActive(obj);
    if (_iterating) {
        // The pass may still hold the pointer: mark it so that neither this object nor a
        // new one built at the same address is stepped in this pass.
        _gone.insert(obj);
        if (!_starting.isEmpty()) _starting.remove(obj);
        if (!_stopping.isEmpty()) _stopping.remove(obj);
    } else if (_active.empty()) {
        _timer.stop();
    }
    obj->_animating = false;
}

void AnimationManager::timeout() {
    if (_iterating) return; // a nested event loop inside a step; the outer pass goes on
    _iterating = true;
    const double now = double(getms());

    // The pass walks a copy, so nothing started, stopped or destroyed during it changes the
    // list being walked.
    _walking.assign(_active.begin(), _active.end());
    for (Animated *obj : _walking) {
        if (!_stopping.isEmpty() && _stopping.contains(obj)) continue;
        if (!_gone.isEmpty() && _gone.contains(obj)) continue;
        const bool goOn = obj->animStep(now - obj->_animStarted);
        if (!_gone.isEmpty() && _gone.contains(obj)) continue; // destroyed in its own step
        if (!goOn) {
            // Its answer ends it, even if it restarted itself in that step.
            if (!_starting.isEmpty()) _starting.remove(obj);
            obj->_animating = false;
            removeActive(obj);
        }
    }
    _iterating = false;

    // Starting members join before stopping members leave: of a start and a stop in one
    // pass the later one decides, since each takes the object out of the other's set. Every
    // member of these sets is alive: a destroyed object leaves them.
    for (Animated *obj : qAsConst(_starting)) insertActive(obj);
    for (Animated *obj : qAsConst(_stopping)) removeActive(obj);
    _gone.clear();
    _starting.clear();
    _stopping.clear();
    _walking.clear();

    if (_active.empty()) {
        _timer.stop();
    } else if (!_timer.isActive()) {
        _timer.start(kTimerInterval);
    }
}
