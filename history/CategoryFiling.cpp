#include "history/CategoryFiling.h"

#include "history/HistoryInnerBase.h"
#include "session/login/XmppManager.h"

#include <QPointer>

std::function<void(quint64)> categoryFilingCallback(const QVector<int> &seqNos,
                                                    HistoryInnerBase *list, bool selection) {
    QPointer<HistoryInnerBase> guard(list);
    return [seqNos, guard, selection](quint64 category) {
        // The answer arrives as the session's setOrvoCloudCategoryMsgResult.
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->setOrvoCloudCategoryMsg(category, seqNos, -1);
        }
        if (selection && guard) guard->clearSelectedItems(false);
    };
}
