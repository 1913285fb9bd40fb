#pragma once

// The boxes of other layers that the settings page opens and that are not reached directly:
// the own-nickname editor and the one-field property editor. Until one is set, what would
// open it opens nothing and logs why. The setters return the maker they replace.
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

// Makes the one-field editor: a title, a placeholder, a start value and the submit function,
// which gets the trimmed text and a way to show an error line under the field; its answer
// closes the box (true) or keeps it open (false).
using PropertySubmit =
    std::function<bool(const QString &text, const std::function<void(const QString &)> &error)>;
using PropertyBoxMaker = std::function<LayeredWidget *(
    const QString &title, const QString &placeholder, const QString &value, PropertySubmit submit)>;
PropertyBoxMaker setPropertyBoxMaker(PropertyBoxMaker maker);
bool propertyBoxMakerInstalled();

// Shows the one-field editor on the main window's layer.
void openPropertyBox(const QString &title, const QString &placeholder, const QString &value,
                     PropertySubmit submit);
