#pragma once

// What the menu bar's Edit menu asks of a message list that has the keyboard focus (the
// history's HistoryInner, above the shell, derives from it): it copies and deletes its
// selection, and offers nothing else. The Edit actions send their keys to it.

class MenuSelectionTarget {
public:
    virtual ~MenuSelectionTarget();

    virtual bool canCopySelected() const = 0;
    virtual bool canDeleteSelected() const = 0;
};
