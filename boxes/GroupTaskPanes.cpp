/*
 * Holds one process-wide set of pane factories, empty until registered, which the setter swaps as
 * a whole.
 */
#include "boxes/GroupTaskPanes.h"

#include <utility>

namespace {

GroupTaskPanes &registeredPanes() {
    static GroupTaskPanes panes;
    return panes;
}

} // namespace

const GroupTaskPanes &groupTaskPanes() { return registeredPanes(); }

GroupTaskPanes setGroupTaskPanes(GroupTaskPanes panes) {
    return std::exchange(registeredPanes(), std::move(panes));
}
