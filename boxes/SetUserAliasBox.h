#pragma once

// The alias under which the own user sees a contact: the one-field editor with its checks
// built in. An empty alias is sent (it clears the alias); more than 15 code units show "Alias
// should be in 15 words". The box waits for the answer about its own contact: success closes
// it, a failure shows "Set alias failed, please try again later". A request that cannot be
// sent (the user is no contact) shows the same failure, since closing silently would look
// like success.
//
// User-interface thread only.

#include "boxes/PropertySetBox.h"

class SetUserAliasBox : public PropertySetBox {
    Q_OBJECT

public:
    SetUserAliasBox(const QString &contact, const QString &alias);

    const QString &contact() const { return _contact; }

public slots:
    void onSetUserAliasResult(bool ok, QString user, QString alias);

protected:
    bool submitText(const QString &text) override;

private:
    QString _contact;
    QString _alias;
    // The alias sent last, while its answer is awaited.
    QString _pending;
    bool _waiting = false;
};
