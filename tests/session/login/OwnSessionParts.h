#pragma once

// What a client of the session layer's own login steps installs before it logs in: a store of
// key bundles, a client identity and the session layer's steps, each registered for the
// holder's life. Header-only.

#include "crypto/keybundle.h"
#include "session/login/SessionLayerSteps.h"
#include "session/login/SessionSteps.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/ScopedInstall.h"

struct OwnSessionParts {
    KeyBundleManager bundles;
    TestSupport::ScopedKeyBundleManager bundlesInstalled{&bundles};
    TestSupport::FakeClientIdentity identity;
    TestSupport::ScopedClientIdentity identityInstalled{&identity};
    Xmpp::SessionLayerSteps steps;
    TestSupport::ScopedInstall<Xmpp::SessionSteps, &Xmpp::setSessionSteps> stepsInstalled{&steps};
};
