#pragma once

// Asks the user to confirm an action before it is sent (the helper's information box does
// it): the text, the caption of the accepting button and of the cancelling one. `accepted`
// runs only when the user accepts; cancelling does nothing more.

#include <QString>

#include <functional>

class LanternixConfirm {
public:
    virtual ~LanternixConfirm() = default;

    virtual void confirm(const QString &text, const QString &okText, const QString &cancelText,
                         std::function<void()> accepted) = 0;
};
