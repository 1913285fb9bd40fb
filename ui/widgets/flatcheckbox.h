#pragma once

// Check boxes and radio buttons. FlatCheckbox draws its mark as a sprite cell or one of the
// media registry's check icons and fades to a hover picture; FlatRadiobutton is such a box in
// a named group; Radiobutton is drawn with a ring and a growing dot. Radio buttons of one
// class and one group name keep one value checked; the two classes never share a group.
// The disabled flag does not block clicks in Button; these widgets ignore a click while it
// is set.

#include "core/types.h"
#include "ui/animation/animation.h"
#include "ui/style/style_records.h"
#include "ui/widgets/button.h"

#include <QMap>

template <typename T>
class Radiobuttons;

// The members of one group of radio buttons of one class, by address, and the value of the
// checked ones. Owned by its class's registry.
template <typename T>
class TemplateRadiobuttonsGroup {
public:
    explicit TemplateRadiobuttonsGroup(const QString &name) : _name(name) {}

    int32 val() const { return _currentValue; }
    void setVal(int32 value) { _currentValue = value; }

    void insert(T *button) { _buttons.insert(button, true); }
    // Only drops the member: the registry forgets an empty group after this returns.
    void remove(T *const &button) { _buttons.remove(button); }
    bool empty() const { return _buttons.isEmpty(); }
    QList<T *> buttons() const { return _buttons.keys(); }
    const QString &name() const { return _name; }

private:
    QMap<T *, bool> _buttons;
    QString _name;
    int32 _currentValue = 0;
};

// The groups of one radio button class by name.
template <typename T>
class Radiobuttons {
public:
    Radiobuttons() = default;
    Radiobuttons(const Radiobuttons &) = delete;
    Radiobuttons &operator=(const Radiobuttons &) = delete;
    ~Radiobuttons() { qDeleteAll(_groups); }

    // The group of that name, made empty with value 0 when missing.
    TemplateRadiobuttonsGroup<T> *reg(const QString &name) {
        auto i = _groups.find(name);
        if (i == _groups.end()) i = _groups.insert(name, new TemplateRadiobuttonsGroup<T>(name));
        return i.value();
    }
    // The group of that name, or null.
    TemplateRadiobuttonsGroup<T> *find(const QString &name) const {
        return _groups.value(name, nullptr);
    }
    // Deletes and forgets the group; false when there was none.
    bool remove(const QString &name) {
        auto i = _groups.find(name);
        if (i == _groups.end()) return false;
        delete i.value();
        _groups.erase(i);
        return true;
    }

private:
    QMap<QString, TemplateRadiobuttonsGroup<T> *> _groups;
};

class FlatCheckbox : public Button, public Animated {
    Q_OBJECT

public:
    // spriteMode: the pictures are cells of the sprite sheet, else the four check icons.
    FlatCheckbox(QWidget *parent, const QString &text, bool checked, const style::flatCheckbox &st,
                 bool spriteMode = true);

    bool checked() const { return _checked; }
    // On a change: stores it, emits changed() and repaints, without a fade.
    void setChecked(bool checked);

    bool animStep(double ms) override;

signals:
    void changed();

public slots:
    void onClicked();
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    style::flatCheckbox _st;
    anim::fvalue a_over;
    QString _text;
    bool _checked;
    bool _spriteMode;
};

class FlatRadiobutton : public FlatCheckbox {
    Q_OBJECT

public:
    FlatRadiobutton(QWidget *parent, const QString &group, int32 value, const QString &text,
                    bool checked, const style::flatCheckbox &st);
    ~FlatRadiobutton() override;

    int32 val() const { return _value; }

public slots:
    void onChanged();

private:
    TemplateRadiobuttonsGroup<FlatRadiobutton> *_group;
    int32 _value;
};

class Radiobutton : public Button {
    Q_OBJECT

public:
    // The style is kept by reference and must outlive the button.
    Radiobutton(QWidget *parent, const QString &group, int32 value, const QString &text,
                bool checked, const style::Radiobutton &st);
    ~Radiobutton() override;

    bool checked() const { return _checked; }
    void setChecked(bool checked);
    int32 val() const { return _value; }
    QRect checkRect() const { return _checkRect; }

    bool animStep_over(double ms);
    bool animStep_checked(double ms);

signals:
    void changed();

public slots:
    void onClicked();
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void onChanged();

    const style::Radiobutton &_st;
    anim::fvalue a_over;
    anim::fvalue a_checked;
    Animation _a_over;
    Animation _a_checked;
    QString _text, _fullText;
    int32 _textWidth;
    QRect _checkRect;
    bool _checked;
    TemplateRadiobuttonsGroup<Radiobutton> *_group;
    int32 _value;
};

// The two registries: built on first use and never destroyed, so that a button destroyed at
// exit still finds its group.
Radiobuttons<FlatRadiobutton> &flatRadiobuttons();
Radiobuttons<Radiobutton> &radiobuttons();
