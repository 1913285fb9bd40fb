#pragma once

// The cloud category chooser: the categories under the title "My Type" with OK and Cancel.
// OK with a row chosen calls the chosen callback with its id (0 and 1 included), then closes;
// OK without one, Cancel, Escape and the layer's close only close it.
//
// User-interface thread only.

#include "boxes/CloudCategoryRows.h"
#include "ui/boxes/ScrollableBox.h"

#include <QMap>

#include <functional>
#include <memory>

class BoxButton;
class PlainShadow;
class QLabel;
class SelectCategoryInner;

class SelectCategoryBox : public ItemListBox {
    Q_OBJECT

public:
    using Chosen = std::function<void(quint64)>;

    // Lists copies of the opener's rows.
    SelectCategoryBox(QMap<quint64, CloudCategoryRow *> &categories, Chosen chosen);
    // Lists the categories the server sends.
    explicit SelectCategoryBox(Chosen chosen);
    ~SelectCategoryBox() override;

    SelectCategoryInner *inner() const { return _inner.get(); }
    BoxButton *okButton() const { return _ok; }
    BoxButton *cancelButton() const { return _cancel; }
    QLabel *selectedLabel() const { return _label; }

    void submit();
    // The chosen row's name as the label's text and tool tip.
    void setSelectedName(const QString &name);

public slots:
    void onScroll() {}
    void onSubmit() { submit(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    SelectCategoryBox(SelectCategoryInner *inner, Chosen chosen);
    void init();

    // The scroll area shows it but hands it back when it goes: the box owns it.
    std::unique_ptr<SelectCategoryInner> _inner;
    BoxButton *_ok = nullptr;
    BoxButton *_cancel = nullptr;
    PlainShadow *_shadow = nullptr;
    QLabel *_label = nullptr;
    Chosen _chosen;
};
