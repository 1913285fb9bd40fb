#include "ui/widgets/windowlevel.h"

namespace Ui {
namespace {

WindowLevel *gLevel = nullptr;

} // namespace

WindowLevel::~WindowLevel() = default;

WindowLevel *windowLevel() { return gLevel; }

WindowLevel *setWindowLevel(WindowLevel *level) {
    WindowLevel *before = gLevel;
    gLevel = level;
    return before;
}

} // namespace Ui
