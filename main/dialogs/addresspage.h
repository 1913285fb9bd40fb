#pragma once

// What the chat-list column needs of the organisation address book (AddressInner), which it
// slides over its chat list: the horizontal position the slide moves ("leftPos"), the calls
// around the slide, the filter text, and the two choices it reports by peer name. The column
// makes an AddressInner unless another maker is registered with setAddressPageMaker (tests);
// with an empty maker the column has no address book and its switch opens nothing.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <functional>

class AddressPage : public TWidget {
    Q_OBJECT
    // The x of the page inside its parent, animated by the column's slide.
    Q_PROPERTY(int leftPos READ leftPos WRITE setLeftPos)

public:
    explicit AddressPage(QWidget *parent) : TWidget(parent) {}

    int leftPos() const { return x(); }
    void setLeftPos(int x) { move(x, y()); }

    // The slide in has ended: the page is the one shown.
    virtual void readyToShow() = 0;
    // The slide out starts: the page is about to go.
    virtual void readyToHide() = 0;
    // Forgets the results of its filter.
    virtual void clearFilterResult() = 0;
    // The column's filter text changed (not trimmed).
    virtual void updateFilter(const QString &text) = 0;

signals:
    // A single choice of a peer by name.
    void choose(QString name);
    // A double choice of a peer by name.
    void doubleSelect(QString name);
};

using AddressPageMaker = std::function<AddressPage *(QWidget *parent)>;

// The maker in use; the setter returns the one it replaces.
const AddressPageMaker &addressPageMaker();
AddressPageMaker setAddressPageMaker(AddressPageMaker maker);
