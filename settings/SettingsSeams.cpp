#include "settings/SettingsSeams.h"

#include "core/logs.h"
#include "ui/boxes/BoxLayer.h"

#include <utility>

namespace {

SelfNicknameBoxMaker &nicknameMaker() {
    static SelfNicknameBoxMaker maker;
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
    if (LayeredWidget *box = nicknameMaker()(name, nickname)) Ui::showLayer(box);
}
