/*
 * Shows a category list with OK and Cancel and reports the row chosen in it. Both public
 * constructors build the list widget and delegate to the private one, which makes the buttons and
 * label before init measures them. Presses in the list reach the label through setSelectedName,
 * while the choice itself stays in the list until submit asks for it.
 */
#include "boxes/SelectCategoryBox.h"

#include "boxes/SelectCategoryInner.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QLabel>

// The list is created before the base class and members of the box exist, so its constructor may
// store this pointer but must not call through it.
SelectCategoryBox::SelectCategoryBox(QMap<quint64, CloudCategoryRow *> &categories, Chosen chosen)
    : SelectCategoryBox(new SelectCategoryInner(this, categories), std::move(chosen)) {}

SelectCategoryBox::SelectCategoryBox(Chosen chosen)
    : SelectCategoryBox(new SelectCategoryInner(this), std::move(chosen)) {}

SelectCategoryBox::SelectCategoryBox(SelectCategoryInner *inner, Chosen chosen)
    : ItemListBox(st::contactsScroll, st::boxWideWidth),
      _inner(inner),
      _ok(new BoxButton(this, lang(lng_box_ok), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::defaultBoxButton)),
      _shadow(new PlainShadow(this, st::contactsScroll.shadowColor)),
      _label(new QLabel(this)),
      _chosen(std::move(chosen)) {
    init();
}

// Defined here because the unique_ptr needs the complete SelectCategoryInner to delete it, and the
// header only declares that class.
SelectCategoryBox::~SelectCategoryBox() = default;

void SelectCategoryBox::init() {
    ScrollableBox::init(_inner.get(),
                        st::boxButtonPadding.top() + _ok->height() + st::boxButtonPadding.bottom(),
                        st::boxTitleHeight);
    _label->setFont(st::normalFont->qfont);
    _label->resize(width() - 3 * st::boxButtonPadding.left() - _cancel->width() - _ok->width() -
                       st::boxButtonPadding.right(),
                   _ok->height());
    _label->move(0, 0);
    _label->hide();
    connect(_ok, &Button::clicked, this, &SelectCategoryBox::onSubmit);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);
    connect(scrollArea(), &ScrollArea::scrolled, this, &SelectCategoryBox::onScroll);
    prepare();
}

void SelectCategoryBox::submit() {
    const qint64 id = _inner->selectedId();
    // Zero is a real category id, so only a negative one means no choice.
    if (id >= 0 && _chosen) {
        // The callback leaves the member before it runs, so a nested submit cannot call it twice.
        const Chosen chosen = std::move(_chosen);
        _chosen = nullptr;
        chosen(quint64(id));
    }
    onClose();
}

void SelectCategoryBox::setSelectedName(const QString &name) {
    _label->setText(name);
    _label->setToolTip(name);
}

void SelectCategoryBox::keyPressEvent(QKeyEvent *e) { AbstractBox::keyPressEvent(e); }

void SelectCategoryBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_overview_type_box_title));
}

void SelectCategoryBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    placeButtons(_ok, _cancel);
    _shadow->setGeometry(0,
                         height() - st::boxButtonPadding.bottom() - _ok->height() -
                             st::boxButtonPadding.top() - st::lineWidth,
                         width(), st::lineWidth);
    // Width comes first: refresh reads it for the rows and then sets the list's height to its
    // content.
    _inner->resize(width(), _inner->height());
    _inner->refresh();
}

void SelectCategoryBox::hideAll() {
    ItemListBox::hideAll();
    _ok->hide();
    _cancel->hide();
    _shadow->hide();
    _label->hide();
}

void SelectCategoryBox::showAll() {
    ItemListBox::showAll();
    _ok->show();
    _cancel->show();
    _shadow->show();
}
