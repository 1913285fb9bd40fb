#pragma once

// The own nickname: the one-field editor with its checks built in. Empty or over 15 code
// units is refused with its message; the box closes once the request is written (no answer
// is awaited), and when the server forbids editing the basic user information while it is
// open.
//
// User-interface thread only.

#include "boxes/PropertySetBox.h"

class ChangeSelfNicknameBox : public PropertySetBox {
    Q_OBJECT

public:
    ChangeSelfNicknameBox(const QString &ownAccount, const QString &nickname);

public slots:
    void onForbiddenChange(bool forbidden);

protected:
    bool submitText(const QString &text) override;

private:
    QString _ownAccount;
    QString _nickname;
};
