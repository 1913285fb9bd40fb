#include "ui/widgets/flatcheckbox.h"

#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QPaintEvent>

Radiobuttons<FlatRadiobutton> &flatRadiobuttons() {
    static auto *registry = new Radiobuttons<FlatRadiobutton>();
    return *registry;
}

Radiobuttons<Radiobutton> &radiobuttons() {
    static auto *registry = new Radiobuttons<Radiobutton>();
    return *registry;
}

namespace {

// What a member does after its checked state changed: a newly checked value unchecks the
// members of the old one; the holder of the group's value cannot be unchecked by itself.
template <typename T>
void radioChanged(T *button, TemplateRadiobuttonsGroup<T> *group) {
    if (button->checked()) {
        const int32 old = group->val();
        if (old == button->val()) return;
        group->setVal(button->val());
        for (T *member : group->buttons()) {
            if (member->val() == old) member->setChecked(false);
        }
    } else if (group->val() == button->val()) {
        button->setChecked(true);
    }
}

// Leaves the group; the registry forgets the group after its last member left.
template <typename T>
void radioLeave(T *button, TemplateRadiobuttonsGroup<T> *group, Radiobuttons<T> &registry) {
    group->remove(button);
    if (group->empty()) registry.remove(group->name());
}

} // namespace

FlatCheckbox::FlatCheckbox(QWidget *parent, const QString &text, bool checked,
                           const style::flatCheckbox &st, bool spriteMode)
    : Button(parent), _st(st), a_over(0), _text(text), _checked(checked), _spriteMode(spriteMode) {
    connect(this, &Button::clicked, this, &FlatCheckbox::onClicked);
    connect(this, &Button::stateChanged, this, &FlatCheckbox::onStateChange);
    setCursor(_st.cursor);
    int w = int(_st.width), h = int(_st.height);
    if (w < 1) w = int(_st.textLeft + _st.font->width(text) + 2);
    if (h < 1) h = qMax(_st.font->height, _st.icon.pxHeight());
    resize(w, h);
}

void FlatCheckbox::setChecked(bool checked) {
    if (_checked == checked) return;
    _checked = checked;
    emit changed();
    update();
}

void FlatCheckbox::onClicked() {
    if (getState() & FlagDisabled) return;
    setChecked(!checked());
}

void FlatCheckbox::onStateChange(int oldState, ButtonStateChangeSource source) {
    const int state = getState();
    if ((state & FlagOver) && !(oldState & FlagOver)) {
        a_over.start(1);
        anim::start(this);
    } else if (!(state & FlagOver) && (oldState & FlagOver)) {
        a_over.start(0);
        anim::start(this);
    }
    if ((state & FlagDisabled) != (oldState & FlagDisabled)) {
        setCursor((state & FlagDisabled) ? _st.disabledCursor : _st.cursor);
        anim::start(this);
    }
}

bool FlatCheckbox::animStep(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    const bool goOn = dt < 1;
    if (goOn) {
        a_over.update(dt, _st.transition);
    } else {
        a_over.finish();
    }
    update();
    return goOn;
}

void FlatCheckbox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (_st.bgColor != st::transparent) p.fillRect(rect(), _st.bgColor->brush);

    const bool disabled = getState() & FlagDisabled;
    if (!_text.isEmpty()) {
        p.setFont(_st.font);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(disabled ? _st.disabledColor : _st.textColor);
        const QRect textRect = rect().adjusted(int(_st.textLeft), int(_st.textTop), 0, 0);
        p.drawText(textRect, _text, QTextOption(style::al_topleft));
    }

    const Ui::MediaServices *media = Ui::mediaServices();
    if (!_spriteMode && !media) return;
    auto draw = [&](const style::sprite &cell, const QPixmap &(Ui::MediaServices::*icon)() const) {
        if (_spriteMode) {
            p.drawSprite(_st.iconPos, cell);
        } else {
            p.drawPixmap(_st.iconPos, (media->*icon)());
        }
    };
    using M = Ui::MediaServices;
    if (disabled) {
        if (_checked) {
            draw(_st.checkedDisabledIcon, &M::checkedGrayIcon);
        } else {
            draw(_st.disabledIcon, &M::uncheckedGrayIcon);
        }
        return;
    }
    if (_checked && _st.checkedIcon == _st.checkedOverIcon) {
        draw(_st.checkedIcon, &M::checkedIcon);
        return;
    }
    if (!_checked && _st.icon == _st.overIcon) {
        draw(_st.icon, &M::uncheckedIcon);
        return;
    }
    const double over = a_over.current();
    if (over < 1) {
        if (_checked) {
            draw(_st.checkedIcon, &M::checkedIcon);
        } else {
            draw(_st.icon, &M::uncheckedGrayIcon);
        }
    }
    if (over > 0) {
        p.setOpacity(over);
        if (_checked) {
            draw(_st.checkedOverIcon, &M::checkedIcon);
        } else {
            draw(_st.overIcon, &M::uncheckedIcon);
        }
    }
}

FlatRadiobutton::FlatRadiobutton(QWidget *parent, const QString &group, int32 value,
                                 const QString &text, bool checked, const style::flatCheckbox &st)
    : FlatCheckbox(parent, text, checked, st),
      _group(flatRadiobuttons().reg(group)),
      _value(value) {
    // Ahead of any other listener: they see the group's answer, not the raw click.
    connect(this, &FlatCheckbox::changed, this, &FlatRadiobutton::onChanged);
    _group->insert(this);
    if (this->checked()) onChanged();
}

FlatRadiobutton::~FlatRadiobutton() { radioLeave(this, _group, flatRadiobuttons()); }

void FlatRadiobutton::onChanged() { radioChanged(this, _group); }

Radiobutton::Radiobutton(QWidget *parent, const QString &group, int32 value, const QString &text,
                         bool checked, const style::Radiobutton &st)
    : Button(parent),
      _st(st),
      a_over(0),
      a_checked(checked ? 1 : 0),
      _a_over(animFunc(this, &Radiobutton::animStep_over)),
      _a_checked(animFunc(this, &Radiobutton::animStep_checked)),
      _text(text),
      _fullText(text),
      _textWidth(st.font->width(text)),
      _checked(checked),
      _group(radiobuttons().reg(group)),
      _value(value) {
    const int textX = _st.textPosition.x();
    if (_st.width > 0) {
        const int room = textX + (textX - int(_st.diameter));
        if (_st.width < textX + _textWidth + (textX - _st.diameter)) {
            _text = _st.font->elided(_fullText, qMax(int(_st.width) - room, 1));
            _textWidth = _st.font->width(_text);
        }
        resize(int(_st.width), int(_st.height));
    } else {
        resize(_textWidth - int(_st.width), int(_st.height));
    }
    _checkRect = myrtlrect(0, 0, int(_st.diameter), int(_st.diameter));

    connect(this, &Button::clicked, this, &Radiobutton::onClicked);
    connect(this, &Button::stateChanged, this, &Radiobutton::onStateChange);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);

    _group->insert(this);
    if (_checked) onChanged();
}

Radiobutton::~Radiobutton() { radioLeave(this, _group, radiobuttons()); }

void Radiobutton::setChecked(bool checked) {
    if (_checked == checked) return;
    _checked = checked;
    a_checked.start(checked ? 1 : 0);
    _a_checked.start();
    onChanged();
    emit changed();
}

void Radiobutton::onChanged() { radioChanged(this, _group); }

void Radiobutton::onClicked() {
    if (getState() & FlagDisabled) return;
    setChecked(!checked());
}

void Radiobutton::onStateChange(int oldState, ButtonStateChangeSource source) {
    const int state = getState();
    if ((state & FlagOver) != (oldState & FlagOver)) {
        a_over.start((state & FlagOver) ? 1 : 0);
        _a_over.start();
    }
    if ((state & FlagDisabled) != (oldState & FlagDisabled)) {
        setCursor((state & FlagDisabled) ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

namespace {

bool stepValue(anim::fvalue &value, double ms, double duration) {
    const double dt = anim::progress(ms, duration);
    if (dt >= 1) {
        value.finish();
        return false;
    }
    value.update(dt, anim::linear);
    return true;
}

} // namespace

bool Radiobutton::animStep_over(double ms) {
    const bool goOn = stepValue(a_over, ms, _st.duration);
    update(_checkRect);
    return goOn;
}

bool Radiobutton::animStep_checked(double ms) {
    const bool goOn = stepValue(a_checked, ms, _st.duration);
    update(_checkRect);
    return goOn;
}

void Radiobutton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const double o = a_over.current(), c = a_checked.current();
    QColor color;
    if (c >= 1) {
        color = _st.checkActiveColor->color;
    } else if (o <= 0 && c <= 0) {
        color = _st.checkColor->color;
    } else if (o >= 1 && c <= 0) {
        color = _st.checkOverColor->color;
    } else {
        const QColor &rest = _st.checkColor->color, &over = _st.checkOverColor->color,
                     &active = _st.checkActiveColor->color;
        auto mix = [&](double a, double b, double d) {
            return a * (1 - o) * (1 - c) + b * o * (1 - c) + d * c;
        };
        color.setRgbF(mix(rest.redF(), over.redF(), active.redF()),
                      mix(rest.greenF(), over.greenF(), active.greenF()),
                      mix(rest.blueF(), over.blueF(), active.blueF()));
    }

    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, _st.bgColor->brush);
    if (_checkRect.intersects(r)) {
        p.setRenderHint(QPainter::Antialiasing);
        const double thickness = int(_st.thickness);
        QPen pen(color);
        pen.setWidth(int(thickness));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF ring =
            QRectF(_checkRect)
                .adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2);
        p.drawEllipse(ring);
        if (c > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            const double inset = (_checkRect.width() / 2.) * (1 - c) + (_st.dotInset / 10.) * c;
            p.drawEllipse(QRectF(_checkRect).adjusted(inset, inset, -inset, -inset));
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (!_checkRect.contains(r)) {
        p.setPen(_st.textColor);
        p.setFont(_st.font);
        p.drawTextLeft(_st.textPosition.x(), _st.textPosition.y(), width(), _text, _textWidth);
    }
}
