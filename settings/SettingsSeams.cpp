/*
 * Keeps one replaceable maker function for each of the two boxes and hands what it builds to the
 * layer. Setters, checks and openers reach the same stored maker through an accessor, so a new
 * maker counts from the next opening.
 */
#include "settings/SettingsSeams.h"

#include "core/logs.h"
#include "ui/boxes/BoxLayer.h"

#include <utility>

namespace {

// A local static is built on first call, so a maker may be set even during another file's static
// initialisation.
SelfNicknameBoxMaker &nicknameMaker() {
    static SelfNicknameBoxMaker maker;
    return maker;
}

PropertyBoxMaker &propertyMaker() {
    static PropertyBoxMaker maker;
    return maker;
}

} // namespace

SelfNicknameBoxMaker setSelfNicknameBoxMaker(SelfNicknameBoxMaker maker) {
    return std::exchange(nicknameMaker(), std::move(maker));
}

bool selfNicknameBoxMakerInstalled() { return bool(nicknameMaker()); }

void openSelfNicknameBox(const QString &name, const QString &nickname) {
    if (!nicknameMaker()) {
        LOG_W(QStringLiteral("Settings: no nickname box to open"));
        return;
    }
    // A maker may answer null, and then no layer is shown.
    if (LayeredWidget *box = nicknameMaker()(name, nickname)) Ui::showLayer(box);
}

PropertyBoxMaker setPropertyBoxMaker(PropertyBoxMaker maker) {
    return std::exchange(propertyMaker(), std::move(maker));
}

bool propertyBoxMakerInstalled() { return bool(propertyMaker()); }

void openPropertyBox(const QString &title, const QString &placeholder, const QString &value,
                     PropertySubmit submit) {
    if (!propertyMaker()) {
        LOG_W(QStringLiteral("Settings: no property box to open"));
        return;
    }
    if (LayeredWidget *box = propertyMaker()(title, placeholder, value, std::move(submit)))
        Ui::showLayer(box);
}
