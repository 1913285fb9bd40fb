#pragma once

// The boxes of other layers that the settings page opens and that are not reached directly:
// the own-nickname editor. Until it is set, a press on the own name opens nothing and logs
// why. Not owned; the setter returns the maker it replaces.
//
// User-interface thread only.

#include <QString>

#include <functional>

class LayeredWidget;

// Makes the box that edits the own nickname (`name` is the own account name).
using SelfNicknameBoxMaker =
    std::function<LayeredWidget *(const QString &name, const QString &nickname)>;
SelfNicknameBoxMaker setSelfNicknameBoxMaker(SelfNicknameBoxMaker maker);
bool selfNicknameBoxMakerInstalled();

// Shows the own-nickname box on the main window's layer.
void openSelfNicknameBox(const QString &name, const QString &nickname);
