#pragma once

// The task table shared by the two request engines (custom IQs and tracked presences):
// the pending requests by stanza id, each owning its stanza, with the countdown of its
// waits and tries. Not thread-safe: the engines guard the filing of a new task.

#include "protocol/RequestCountdown.h"
#include "protocol/XmppResultHandler.h"
#include "xmpp/JxClientExtension.h"

#include <QMap>

#include <functional>

class JxStanza;

namespace Xmpp {

// Writes one stanza to the stream; true when it was queued whole.
using StanzaWriter = std::function<bool(const JxStanza &)>;

// Through the writer when one is set (tools and tests), else the extension's client.
bool writeStanza(const StanzaWriter &writer, const JxClientExtension &extension,
                 const JxStanza &stanza);

template <typename Stanza>
class RequestTasks {
public:
    struct Task {
        Stanza *stanza = nullptr; // owned
        QSharedPointer<XmppAbstractResultHandler> handler;
        quint16 wait = 0;
        quint16 tries = 0;
        QString addressee; // the "to" of the first send
        bool done = false; // the handler has been called; only clearing is left
    };

    RequestTasks() = default;
    ~RequestTasks() {
        for (Task *task : qAsConst(m_tasks)) destroy(task);
    }
    RequestTasks(const RequestTasks &) = delete;
    RequestTasks &operator=(const RequestTasks &) = delete;

    Task *find(const QString &id) const { return m_tasks.value(id); }
    // The task whose handler has not run yet, or null.
    Task *pending(const QString &id) const {
        Task *task = find(id);
        return task && !task->done ? task : nullptr;
    }
    bool holds(const Stanza *stanza) const {
        for (const Task *task : m_tasks)
            if (task->stanza == stanza) return true;
        return false;
    }
    bool contains(const QString &id) const { return m_tasks.contains(id); }
    int size() const { return m_tasks.size(); }

    void file(const QString &id, Task *task) {
        m_tasks.insert(id, task);
        m_countdown.start(id, task->wait, task->tries);
    }

    // Removes the task and its countdown; true when a task was there (now deleted).
    bool clear(const QString &id) {
        Task *task = take(id);
        if (task) destroy(task);
        return task != nullptr;
    }

    // One second off every countdown whose handler has not run.
    RequestCountdown::Pass tick() {
        return m_countdown.tick([this](const QString &id) {
            const Task *task = pending(id);
            return task ? int(task->wait) : -1;
        });
    }

    // Runs the handler of the task once, through call(task); never again for a task whose
    // handler already ran. With clear, the task leaves the table before the call, so that
    // nothing the handler does (a new request, a nested event loop) reaches it, and is
    // deleted after it. True when a task was cleared.
    template <typename Call>
    bool complete(const QString &id, bool clear, Call call) {
        Task *task = find(id);
        if (!task) return false;
        if (task->done) return clear && this->clear(id);
        task->done = true;
        if (clear) take(id);
        if (task->handler) call(*task);
        if (clear) destroy(task);
        return clear;
    }

private:
    Task *take(const QString &id) {
        m_countdown.remove(id);
        return m_tasks.take(id);
    }
    static void destroy(Task *task) {
        delete task->stanza;
        delete task;
    }

    QMap<QString, Task *> m_tasks;
    RequestCountdown m_countdown;
};

} // namespace Xmpp
