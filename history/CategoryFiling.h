#pragma once

// What the category chooser of the personal cloud store calls back with the category the user
// picked for messages of the message list ("Move To Category"): the messages, by sequence
// number, are filed into it on the server with no source category, and when they were the
// list's selection the selection is cleared at once, before the server answers. The callback
// keeps its own copy of the numbers; a list gone by then is left alone.
//
// User-interface thread only.

#include <QVector>

#include <functional>

class HistoryInnerBase;

std::function<void(quint64 category)>
categoryFilingCallback(const QVector<int> &seqNos, HistoryInnerBase *list, bool selection);
