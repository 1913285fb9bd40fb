// What the content does for the chat screen.

#include "main/mainwidget.h"

bool MainWidget::hasForwardingItems() const { return !_toForward.isEmpty(); }

void MainWidget::cancelForwarding() { _toForward.clear(); }
