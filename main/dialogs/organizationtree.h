#pragma once

// A keyed tree of the directory's rows: each key appears at most once, under one parent,
// and a parent may hold one tips child that always stands last among its children. The
// tree starts with a root of the default key; keys are values (no objects are owned).
//
// User-interface thread only.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// A directory key written as "(number, text)" for the tree's dump.
inline QString toQString(const QPair<quint64, QString> &key) {
    return QStringLiteral("(%1, %2)").arg(key.first).arg(key.second);
}

template <typename Key>
class Tree {
public:
    explicit Tree(const Key &root = Key()) : _rootKey(root) { clear(); }

    const Key &rootKey() const { return _rootKey; }
    bool contains(const Key &key) const { return _nodes.contains(key); }

    // The child keys in order; empty for a key not in the tree.
    QVector<Key> children(const Key &key) const {
        const auto it = _nodes.constFind(key);
        if (it == _nodes.cend()) return {};
        QVector<Key> out = it->children;
        if (it->hasTips) out.append(it->tips);
        return out;
    }

    // Appends the key under a parent that is in the tree; nothing for an unknown parent or a
    // key already in the tree (a key has one place).
    void addNode(const Key &parent, const Key &key) {
        auto it = _nodes.find(parent);
        if (it == _nodes.end() || _nodes.contains(key)) return;
        it->children.append(key);
        _nodes.insert(key, makeNode(parent));
    }

    // Makes the key the parent's tips child, replacing an earlier one.
    void addTips(const Key &parent, const Key &tips) {
        auto it = _nodes.find(parent);
        if (it == _nodes.end()) return;
        if (it->hasTips && it->tips == tips) return;
        if (_nodes.contains(tips)) return; // already elsewhere in the tree
        if (it->hasTips) _nodes.remove(it->tips);
        it = _nodes.find(parent);
        it->tips = tips;
        it->hasTips = true;
        _nodes.insert(tips, makeNode(parent));
    }

    // The number of children without the tips child, and whether key is the last of them.
    int plainChildCount(const Key &key) const {
        const auto it = _nodes.constFind(key);
        return it == _nodes.cend() ? 0 : it->children.size();
    }
    bool isLastPlainChild(const Key &parent, const Key &key) const {
        const auto it = _nodes.constFind(parent);
        return it != _nodes.cend() && !it->children.isEmpty() && it->children.last() == key;
    }
    bool hasTips(const Key &key) const {
        const auto it = _nodes.constFind(key);
        return it != _nodes.cend() && it->hasTips;
    }

    // The key's index among its parent's children; -1 when the key or its parent is unknown.
    int childIndexInNode(const Key &key) const {
        const auto it = _nodes.constFind(key);
        if (it == _nodes.cend() || key == _rootKey) return -1;
        const auto parent = _nodes.constFind(it->parent);
        if (parent == _nodes.cend()) return -1;
        if (parent->hasTips && parent->tips == key) return parent->children.size();
        return parent->children.indexOf(key);
    }

    // The subtree from the key, depth first in child order, one line per node:
    // "self:(k), parent:(k), children:[(k),(k),]"; nothing for a key not in the tree.
    QStringList printTree(const Key &key) const {
        QStringList lines;
        printInto(key, lines);
        return lines;
    }

    // Drops every node but an empty root.
    void clear() {
        _nodes.clear();
        _nodes.insert(_rootKey, makeNode(_rootKey));
    }

private:
    struct Node {
        Key parent;
        QVector<Key> children; // in order, without the tips child
        Key tips;
        bool hasTips = false;
    };

    void printInto(const Key &key, QStringList &lines) const {
        const auto it = _nodes.constFind(key);
        if (it == _nodes.cend()) return;
        QString line = QStringLiteral("self:") + toQString(key) + QStringLiteral(", parent:") +
                       toQString(it->parent) + QStringLiteral(", children:[");
        const QVector<Key> all = children(key);
        for (const Key &child : all) line += toQString(child) + QStringLiteral(",");
        lines << line + QStringLiteral("]");
        for (const Key &child : all) printInto(child, lines);
    }

    static Node makeNode(const Key &parent) {
        Node node;
        node.parent = parent;
        return node;
    }

    Key _rootKey;
    QHash<Key, Node> _nodes;
};
