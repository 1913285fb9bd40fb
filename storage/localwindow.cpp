/*
 * Holds one program-wide window pointer, null until set.
 */
#include "storage/localwindow.h"

namespace Local {
namespace {

LocalWindow *gWindow = nullptr;

} // namespace

LocalWindow *localWindow() { return gWindow; }

// Replaces the earlier pointer without deleting its window.
void setLocalWindow(LocalWindow *window) { gWindow = window; }

} // namespace Local
