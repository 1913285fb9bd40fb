#pragma once

// The editor of the own labels: up to five short texts, kept on the server as one JSON array
// in the own public information. The box lists them; "[Add Label]" in the title row and the
// row's "Edit" link open the one-field editor (an empty text removes the label); "Delete
// Label" removes the rows marked by a click. Every change sends the whole new list and,
// once it was sent, takes it as the list it shows and emits labelsChanged() with it; no
// answer is awaited.
//
// The box keeps its own copy of the list: it lives on the window's layer, which can outlast
// the page that opened it (the settings page goes when another start hands over files or a
// notification opens a chat), so it never points into the caller.
//
// After every change of the list the marks and the hovered row are cleared, so that a later
// Delete removes only rows the user marked in the list as it now stands.
//
// User-interface thread only.

#include "ui/boxes/ScrollableBox.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class BoxButton;
class LabelChosenBox;
class LinkButton;
class QLabel;
class QTimer;

class LabelChosenInner : public TWidget {
    Q_OBJECT

public:
    LabelChosenInner(LabelChosenBox *box, const QStringList &labels);

    const QStringList &labels() const { return _labels; }
    const QList<int> &sels() const { return _selection; }
    int hoveredRow() const { return _hovered; }
    LinkButton *editLink() const { return _edit; }
    // Replaces the list; the marks and the hover are cleared.
    void setLabels(const QStringList &labels);
    void clearSelection();
    int rowAt(int y) const;

public slots:
    void onEdit();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void updateHover(int row);
    void updateSelection(int row);

    LabelChosenBox *_box;
    int _hovered = -1;
    LinkButton *_edit;
    QList<int> _selection;
    QStringList _labels;
};

class LabelChosenBox : public ItemListBox {
    Q_OBJECT

public:
    static constexpr int TAG_MAX_NUM = 5;
    // The longest label, in UTF-16 units.
    static constexpr int kLabelMax = 20;

    explicit LabelChosenBox(const QStringList &labels);
    ~LabelChosenBox() override;

    // The compact JSON array of the labels, in list order.
    static QString getJsonArrayString(const QStringList &labels);

    void showError(const QString &text);
    void setDeleteLabelDisable(bool disabled);
    // Opens the editor for a row, or for a new label with -1.
    void execLabelEditBox(int row);
    // The editor's submit for a row: false with `error` set keeps the editor open.
    bool submitLabel(int row, const QString &text, QString *error);

    LabelChosenInner *inner() const { return _inner; }
    BoxButton *deleteButton() const { return _delete; }
    LinkButton *addLink() const { return _add; }
    QString errorShown() const;

signals:
    // The list as sent.
    void labelsChanged(QStringList labels);

public slots:
    void onDelete();
    void onAdd();
    void hideError();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    // Sends the list; on success it becomes the shown one and the change is announced.
    bool sendLabels(const QStringList &labels);

    QPointer<LabelChosenInner> _inner;
    ScrollableBoxShadow *_footLine;
    BoxButton *_delete;
    LinkButton *_add;
    QLabel *_error;
    QTimer *_errorTimer;
};
