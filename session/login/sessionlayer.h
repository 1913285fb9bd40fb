#pragma once

// The start of the session layer and the life of its data: the one session manager made
// and wired at application start, the registries created, loaded after login and emptied
// at logout.

namespace Xmpp {

// Creates the session manager when there is none (and lets the synchronisation connect to
// it), then the passcode authenticator, makes sure the server configuration exists and
// starts the search for the server. Called once at start.
void initXmpp();
// Creates the registries.
void initData();
// Fills the registries from the account's databases (a background task's thread).
void loadData();
// The same with the stored contacts read later (SessionSteps::loadDataLists).
void loadDataLists();
// Logout clean-up: the manager's pending records, the registries, the own name and every
// key bundle. The previous own name is kept.
void reset();
// The local welcome message of the personal cloud folder (the own chat): read, received,
// encrypted, never sent; registered, linked into the own history and announced as new.
void addOrvoCloudWelcomeMsg();

} // namespace Xmpp
