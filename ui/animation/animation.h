#pragma once

// Every animated effect of the interface runs from one process-wide manager with a single
// repeating 7 ms timer. An object that animates is an Animated: anim::start registers it, it
// receives animStep(ms) on every tick with the milliseconds since it (re)started, and it leaves
// when its step returns false or anim::stop is called. Owners with several effects hold
// Animation objects whose steps go to a member function through an AnimationFunc.

#include <QColor>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <vector>

namespace anim {

// An easing function: the offset from the start value, at progress dt (0 to 1), of a change
// whose total is delta. Every one gives 0 at dt 0 and delta at dt 1.
typedef double (*transition)(const double &delta, const double &dt);

double linear(const double &delta, const double &dt);
double sineInOut(const double &delta, const double &dt);
double easeInCirc(const double &delta, const double &dt);
double easeOutCirc(const double &delta, const double &dt);

// The progress of a step: ms / duration. A duration of zero or less (or one that is not a
// number) means the effect is already over: 1, never the NaN or infinity of the division.
double progress(double ms, double duration);

// An integer that moves from a start value by a total change. Only the value it returns is
// rounded (halves upward), so no error builds up over a long animation.
class ivalue {
public:
    ivalue() = default; // sets nothing: assign a constructed value before reading it
    ivalue(int from);
    ivalue(int from, int to);

    void start(int to);
    void restart();
    void update(double dt, transition func);
    void finish();

    int current() const { return _cur; }

private:
    int _cur;
    double _from;
    double _delta;
};

// A real that moves from a start value by a total change.
class fvalue {
public:
    fvalue() = default; // sets nothing: assign a constructed value before reading it
    fvalue(double from);
    fvalue(double from, double to);

    void start(double to);
    void restart();
    void update(double dt, transition func);
    void finish();

    double current() const { return _cur; }
    double to() const { return _from + _delta; }

private:
    double _cur;
    double _from;
    double _delta;
};

// A colour that moves channel by channel (red, green, blue, alpha as reals from 0 to 1), all
// four by the same easing.
class cvalue {
public:
    cvalue(const QColor &from);
    cvalue(const QColor &from, const QColor &to);

    void start(const QColor &to);
    void restart();
    void update(double dt, transition func);
    void finish();

    const QColor &current() const { return _cur; }

private:
    QColor _cur;
    double _from[4];
    double _delta[4];
};

} // namespace anim

class AnimationManager;

// An object driven by the manager. Its destructor takes it out of the manager, also in the
// middle of a pass.
class Animated {
public:
    Animated() = default;
    Animated(const Animated &) = delete;
    Animated &operator=(const Animated &) = delete;

    // ms: the time since the object was (re)started; false ends its animation.
    virtual bool animStep(double ms) = 0;

    void animReset();
    bool animating() const { return _animating; }

    virtual ~Animated();

private:
    friend class AnimationManager;

    double _animStarted = 0.;
    int _animIndex = -1; // place in the manager's running list, -1 when not in it
    bool _animating = false;
};

class AnimationFunc {
public:
    virtual bool animStep(double ms) = 0;
    virtual ~AnimationFunc() = default;
};

template <typename Type>
class AnimationFuncOwned : public AnimationFunc {
public:
    typedef bool (Type::*Method)(double);

    AnimationFuncOwned(Type *owner, Method method) : _owner(owner), _method(method) {}

    bool animStep(double ms) override { return (_owner->*_method)(ms); }

private:
    Type *_owner;
    Method _method;
};

template <typename Type>
AnimationFunc *animFunc(Type *owner, typename AnimationFuncOwned<Type>::Method method) {
    return new AnimationFuncOwned<Type>(owner, method);
}

// One effect of an owner that has several: its steps go to the owner's method.
class Animation : public Animated {
public:
    explicit Animation(AnimationFunc *func); // takes ownership

    void start();
    void stop();

    bool animStep(double ms) override;

    ~Animation() override;

private:
    AnimationFunc *_func;
};

class AnimationManager : public QObject {
    Q_OBJECT

public:
    AnimationManager();

    void start(Animated *obj);
    void stop(Animated *obj);

    // Called by Animated's destructor.
    void forget(Animated *obj);

    bool timerActive() const { return _timer.isActive(); }
    int timerInterval() const { return _timer.interval(); }
    int activeCount() const { return int(_active.size()); }

public slots:
    // One pass: steps every running object once.
    void timeout();

private:
    void insertActive(Animated *obj);
    void removeActive(Animated *obj);

    // The running objects, unordered; each knows its place, so leaving costs no search.
    std::vector<Animated *> _active;
    QSet<Animated *> _starting;       // started while a pass runs
    QSet<Animated *> _stopping;       // stopped while a pass runs
    QSet<Animated *> _gone;           // destroyed while a pass runs; never stepped again in it
    std::vector<Animated *> _walking; // the copy of _active that a pass walks
    QTimer _timer;
    bool _iterating = false;
};

namespace anim {

void startManager();
void stopManager();

// The manager, or null before startManager and after stopManager.
AnimationManager *manager();

void start(Animated *obj);
void stop(Animated *obj);

} // namespace anim
