#pragma once

#include <QDomAttr>
#include <QDomDocument>
#include <QDomElement>
#include <QDomText>
#include <QString>
#include <QtGlobal>

#include "JxNameCache.h"

// Nodes of the stanza trees made as copies of prototypes kept for the stream. A text node
// or an attribute made afresh allocates its node name ("#text") each time, and an element
// splits and checks its name twice; a copy shares the prototype's strings and skips the
// checks, and each copy is the node that creating it would give. Elements and attributes
// are copied only when their names (and values) are the very strings the name cache (JxNameCache)
// handed out before, seen twice in a row in their slot: values seen once (ids) cost no
// prototype, and two names that share a slot cost no more than making their nodes.
class JxNodePrototypes {
    // The slot of two strings, by where their texts are.
    static uint slotOf(const QString &a, const QString &b, uint slotCount) {
        quint64 key = quint64(quintptr(a.constData()) >> 3) * 0x9E3779B97F4A7C15ull ^
                      quint64(quintptr(b.constData()) >> 3);
        key *= 0xff51afd7ed558ccdull;
        return (uint(key >> 32) ^ uint(key >> 56)) & (slotCount - 1);
    }

public:
    // An element, as `createElementNS(namespaceUri, name)` makes it, to be put into a tree
    // at once: until then it belongs to no stanza's document.
    QDomElement element(const QString &namespaceUri, const QString &name) {
        if (name.isEmpty() || namespaceUri.isEmpty() || name.size() > JxNameCache::kLongest ||
            namespaceUri.size() > JxNameCache::kLongest)
            return m_document.createElementNS(namespaceUri, name);
        ElementSlot &slot = m_elements[slotOf(name, namespaceUri, kElementSlots)];
        if (slot.name.constData() != name.constData() ||
            slot.namespaceUri.constData() != namespaceUri.constData()) {
            slot = ElementSlot();
            slot.name = name;
            slot.namespaceUri = namespaceUri;
            return m_document.createElementNS(namespaceUri, name);
        }
        if (slot.prototype.isNull())
            slot.prototype = m_document.createElementNS(namespaceUri, name);
        return slot.prototype.cloneNode(false).toElement();
    }

    QDomText text(const QString &data) {
        if (m_text.isNull()) m_text = m_document.createTextNode(QString());
        QDomText text = m_text.cloneNode(false).toText();
        text.setData(data);
        return text;
    }

    // Sets an attribute without a namespace, as `element.setAttribute(name, value)` does.
    void setAttribute(QDomElement &element, const QString &name, const QString &value) {
        if (name.isEmpty() || value.isEmpty() || name.size() > JxNameCache::kLongest ||
            value.size() > JxNameCache::kLongest) {
            element.setAttribute(name, value);
            return;
        }
        Slot &slot = m_slots[slotOf(name, value, kSlots)];
        // The slot keeps its strings, so no other string can take their places in memory
        // while it holds them: the same places are the same texts.
        if (slot.name.constData() != name.constData() ||
            slot.value.constData() != value.constData()) {
            slot = Slot();
            slot.name = name;
            slot.value = value;
            element.setAttribute(name, value);
            return;
        }
        if (slot.prototype.isNull()) {
            // Made by the same call as every other attribute, on an element of its own.
            slot.holder = m_document.createElement(QStringLiteral("p"));
            slot.holder.setAttribute(name, value);
            slot.prototype = slot.holder.attributeNode(name);
        }
        element.setAttributeNode(slot.prototype.cloneNode(true).toAttr());
    }

private:
    struct Slot {
        QString name;
        QString value;
        QDomElement holder;
        QDomAttr prototype;
    };
    struct ElementSlot {
        QString namespaceUri;
        QString name;
        QDomElement prototype;
    };
    static constexpr int kSlots = 256;        // a power of two
    static constexpr int kElementSlots = 128; // a power of two
    QDomDocument m_document;
    QDomText m_text;
    Slot m_slots[kSlots];
    ElementSlot m_elements[kElementSlots];
};
