#pragma once

// The session layer's own steps of the login chain: the network probe, the saved accounts,
// and the registries of peers, messages and topics. The application installs one at start.

#include "session/login/SessionSteps.h"

namespace Xmpp {

class SessionLayerSteps : public SessionSteps {
public:
    void checkInternet() override;
    void updateUserActiveTime(const QString &name) override;
    bool keepsSavedPassword(const QString &name) override;
    void updateUserPassword(const QString &name, const QString &password) override;
    void connectionLost() override;
    void initData() override;
    void loadData() override;
    void loadDataLists() override;
    void resetData() override;
    bool isContact(const QString &name) override;
    User *user(const QString &name) override;
    void removeContactAndHistory(const QString &name) override;
};

} // namespace Xmpp
