#pragma once

// The base of every sign-in step that the login container (IntroWidget) shows, and the error
// line that the steps with a form share.
//
// The container drives a step only through these operations: prepareShow() before the step
// slides in, deactivate() on the step that leaves, activate() on the arriving step once the
// slide has ended; it shows its back button when the leaving or the arriving step answers
// true to hasBack(). With no slide running, Escape reaching the container calls onBack(), and
// Return, Enter and Space call onNext().
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

class IntroWidget;
class FlatInput;

class IntroStage : public TWidget {
    Q_OBJECT

public:
    // A child of the container; hidden until the container shows it.
    explicit IntroStage(IntroWidget *parent);

    // The container, null when the parent is not one.
    IntroWidget *intro() const;

public slots:
    virtual void activate() = 0;
    virtual void prepareShow() {}
    virtual void deactivate() = 0;
    virtual void onNext() = 0;
    virtual void onBack() = 0;

public:
    virtual bool hasBack() const { return false; }
    // The login is over: stop what runs on its own (the sign-up request's countdown).
    virtual void clean() {}
};

// A step with an error line: one text that fades in over st::introErrDuration and fades out
// again, the old text staying on screen while it fades. The step paints it in its error
// rectangle (errorRect()) from its own paintEvent through paintError().
class IntroErrorStage : public IntroStage, public Animated {
    Q_OBJECT

public:
    explicit IntroErrorStage(IntroWidget *parent);

    // A non-empty text puts the step's error input (errorInput(), when any) in its error
    // state and fades the text in; an empty text fades the line out. The same text again
    // while nothing fades changes nothing.
    void showError(const QString &text);
    bool animStep(double ms) override;

    const QString &errorText() const { return _error; }
    double errorOpacity() const { return _errorOpacity.current(); }

public slots:
    void onInputChange() { showError(QString()); }

protected:
    // Where the line is painted: height st::introErrHeight.
    virtual QRect errorRect() const = 0;
    // The input shown in its error state with a text; none by default.
    virtual FlatInput *errorInput() const { return nullptr; }
    void paintError(QPainter &p) const;

private:
    QString _error;
    anim::fvalue _errorOpacity = anim::fvalue(0);
};
