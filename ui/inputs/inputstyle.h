#pragma once

// The style proxy of the text inputs: the inputs paint their own background, border and
// placeholder, so the platform style must paint no frame or panel, and the line edit must lay
// its text out in the rectangle the input computes from its own text margins.
//
// One proxy exists per input class. It is made on first use, which must come after the
// application object exists (a style needs it), and it is destroyed by the application's
// clean-up, before the application object is gone. Widgets do not own the style they are
// given.

#include <QCommonStyle>
#include <QCoreApplication>

namespace Ui {

template <typename Widget>
class InputStyle : public QCommonStyle {
public:
    static InputStyle *instance() {
        if (!_instance) {
            Q_ASSERT(QCoreApplication::instance() != nullptr);
            _instance = new InputStyle();
            qAddPostRoutine(&InputStyle::destroyInstance);
        }
        return _instance;
    }

    void drawPrimitive(PrimitiveElement, const QStyleOption *, QPainter *,
                       const QWidget *) const override {}

    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override {
        if (element == SE_LineEditContents) {
            if (const auto *input = qobject_cast<const Widget *>(widget)) {
                return input->getTextRect();
            }
        }
        return QCommonStyle::subElementRect(element, option, widget);
    }

private:
    InputStyle() = default;

    static void destroyInstance() {
        delete _instance;
        _instance = nullptr;
    }

    static inline InputStyle *_instance = nullptr;
};

} // namespace Ui
