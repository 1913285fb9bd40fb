#include "JxLoggable.h"

#include <QChildEvent>
#include <QMetaMethod>

JxLoggable::JxLoggable(QObject *parent) : QObject(parent) {
    // The parent's child-added event came before this object was a JxLoggable, so the
    // constructor makes the relay itself.
    if (auto *loggableParent = qobject_cast<JxLoggable *>(parent)) relay(this, loggableParent);
}

void JxLoggable::relay(JxLoggable *child, JxLoggable *parent) {
    connect(child, &JxLoggable::logMessage, parent, &JxLoggable::logMessage, Qt::UniqueConnection);
    connect(child, &JxLoggable::setGauge, parent, &JxLoggable::setGauge, Qt::UniqueConnection);
    connect(child, &JxLoggable::updateCounter, parent, &JxLoggable::updateCounter,
            Qt::UniqueConnection);
}

void JxLoggable::unrelay(JxLoggable *child, JxLoggable *parent) {
    disconnect(child, &JxLoggable::logMessage, parent, &JxLoggable::logMessage);
    disconnect(child, &JxLoggable::setGauge, parent, &JxLoggable::setGauge);
    disconnect(child, &JxLoggable::updateCounter, parent, &JxLoggable::updateCounter);
}

void JxLoggable::childEvent(QChildEvent *event) {
    auto *child = qobject_cast<JxLoggable *>(event->child());
    if (child) {
        if (event->added()) {
            relay(child, this);
        } else if (event->removed()) {
            unrelay(child, this);
        }
    }
    QObject::childEvent(event);
}

void JxLoggable::bindLogger(JxLogger *previous, JxLogger *logger) {
    if (previous) {
        disconnect(this, &JxLoggable::logMessage, previous, &JxLogger::log);
        disconnect(this, &JxLoggable::setGauge, previous, &JxLogger::setGauge);
        disconnect(this, &JxLoggable::updateCounter, previous, &JxLogger::updateCounter);
    }
    m_logger = logger;
    if (logger) {
        connect(this, &JxLoggable::logMessage, logger, &JxLogger::log, Qt::UniqueConnection);
        connect(this, &JxLoggable::setGauge, logger, &JxLogger::setGauge, Qt::UniqueConnection);
        connect(this, &JxLoggable::updateCounter, logger, &JxLogger::updateCounter,
                Qt::UniqueConnection);
    }
}

bool JxLoggable::traces(JxLogger::MessageType type) const {
    // A bound logger anywhere up the chain answers first: it is a pointer and a flag to
    // read, where asking for the listeners of a signal looks the signal up by its name.
    for (const JxLoggable *node = this; node;
         node = qobject_cast<const JxLoggable *>(node->parent())) {
        if (node->m_logger && node->m_logger->takes(type)) return true;
    }
    for (const JxLoggable *node = this; node;) {
        const auto *parent = qobject_cast<const JxLoggable *>(node->parent());
        // Connections beyond the relay to the parent and the bound logger are listeners.
        // (Counting them is dear, asking whether anyone listens is not.)
        static const QMetaMethod logSignal = QMetaMethod::fromSignal(&JxLoggable::logMessage);
        const int known = (parent ? 1 : 0) + (node->m_logger ? 1 : 0);
        if (node->isSignalConnected(logSignal) &&
            node->receivers(SIGNAL(logMessage(JxLogger::MessageType, QString))) > known)
            return true;
        node = parent;
    }
    return false;
}
