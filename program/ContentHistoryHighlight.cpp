/*
 * Forwards the highlight calls to the main widget, looked up afresh on each call, so no pointer is
 * kept; without one the time is 0.
 */
#include "program/ContentHistoryHighlight.h"

#include "app/appaccessors.h"
#include "main/mainwidget.h"

namespace {

MainWidget *content() { return qobject_cast<MainWidget *>(App::main()); }

} // namespace

quint64 ContentHistoryHighlight::animActiveTime(const QString &uid) const {
    MainWidget *main = content();
    return main ? main->animActiveTime(uid) : 0;
}

void ContentHistoryHighlight::stopAnimActive() {
    if (MainWidget *main = content()) main->stopAnimActive();
}
