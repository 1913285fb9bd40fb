#include "boxes/UpgradeBox.h"

#include "app/AppResources.h"
#include "boxes/BoxUpdates.h"
#include "lang/lang.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/twidget.h"

#include <QLabel>

#include <utility>

namespace {

// The read-only note field is this tall whatever the style.
constexpr int kNoteHeight = 300;

void initNoteField(FlatTextarea *field, int boxWidth) {
    field->setFont(st::mentionFont->qfont);
    field->setReadOnly(true);
    field->resize(boxWidth - 2 * st::passcodePadding.top(), kNoteHeight);
}

} // namespace

UpgradeBox::UpgradeBox(std::function<void()> action, const QString &note)
    : AbstractBox(st::boxWideWidth),
      _title(lang(lng_menu_update)),
      _ok(new BoxButton(this, lang(lng_box_ok), st::attentionBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)),
      _tip(st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right()),
      _note(new FlatTextarea(this, st::taMsgField)),
      _action(std::move(action)) {
    initReleaseNote(note);
    init();
    prepare();
}

void UpgradeBox::initReleaseNote(const QString &note) {
    _note->setFont(st::mentionFont->qfont);
    _note->setReadOnly(true);
    // An empty note keeps the field's first size and stays hidden.
    if (note.isEmpty()) {
        _note->hide();
        return;
    }
    _note->setTextFast(note);
    initNoteField(_note, width());
    _note->show();
}

void UpgradeBox::init() {
    setCloseButtonShow(false);
    setBlueTitle(true);
    _close = new ImageButton(this, *App::boxCloseIcon());
    connect(_close, &Button::clicked, this, &AbstractBox::onClose);

    _tipWidth = st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right();
    _tip.setText(st::linkFont, lang(lng_version_upgrade_tips));
    const int tipHeight = _tip.countHeight(_tipWidth);
    const int top = st::boxTitleHeight + st::passcodePadding.top() + tipHeight;
    _note->move(st::passcodePadding.top(), top);
    setMaxHeight(top + _note->height() + st::passcodeSkip + st::boxButtonPadding.top() +
                 _ok->height() + st::boxButtonPadding.bottom());

    connect(_ok, &Button::clicked, this, &UpgradeBox::onSubmit);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);
}

void UpgradeBox::onSubmit() {
    if (_action) _action();
    onClose();
}

void UpgradeBox::showDone() { _ok->setFocus(); }

void UpgradeBox::hideAll() {
    _ok->hide();
    _cancel->hide();
    _close->hide();
    AbstractBox::hideAll();
}

void UpgradeBox::showAll() {
    _ok->show();
    _cancel->show();
    _close->show();
    AbstractBox::showAll();
}

void UpgradeBox::paintEvent(QPaintEvent *e) {
    Q_UNUSED(e);
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    p.setPen(st::black);
    _tip.drawLeft(p, st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                  _tipWidth, width(), style::al_left);
}

void UpgradeBox::resizeEvent(QResizeEvent *e) {
    const int skip = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
    _close->move(width() - skip - _close->width(), skip);
    placeButtons(_ok, _cancel);
    AbstractBox::resizeEvent(e);
}

ForceUpgradeBox::ForceUpgradeBox(const QString &note)
    : AbstractBox(st::aboutWidth),
      _title(lang(lng_menu_update)),
      _note(new FlatTextarea(this, st::taMsgField)),
      _progress(new QLabel(this)),
      _update(new BoxButton(this, lang(lng_menu_update), st::attentionBoxButton)) {
    setCloseButtonShow(false);
    setBlueTitle(true);

    BoxUpdates *updates = boxUpdates();
    initNoteField(_note, width());
    if (note.isEmpty()) {
        // Its own words: its button is Update, not the new-version box's OK.
        _note->setTextFast(lang(lng_version_upgrade_force_tips));
        updates->startUpdateCheck(false, true);
    } else {
        _note->setTextFast(note);
    }
    _note->show();

    _update->setDisabled(updates->updatingState() != 2);
    _update->show();

    // Plain zeros until the first report.
    _progress->setFont(st::linkFont->qfont);
    _progress->setText(
        lng_settings_downloading(lt_ready, QStringLiteral("0"), lt_total, QStringLiteral("0")));
    _progress->setFixedWidth(width() - 2 * st::passcodePadding.top() - _update->width() -
                             st::boxButtonPadding.right());
    _progress->show();

    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _note->height() +
                 st::boxButtonPadding.top() + _update->height() + st::boxButtonPadding.bottom());

    connect(updates, &BoxUpdates::updateDownloading, this, &ForceUpgradeBox::onUpdateDownloading);
    connect(updates, &BoxUpdates::updateReady, this, &ForceUpgradeBox::onUpdateReady);
    connect(updates, &BoxUpdates::updateFailed, this, &ForceUpgradeBox::onUpdateFailed);
    connect(_update, &Button::clicked, this, &ForceUpgradeBox::onUpgrade);
    init();
}

void ForceUpgradeBox::init() {
    _note->move(st::passcodePadding.top(), st::boxTitleHeight + st::passcodePadding.top());
    placeButtons(_update, nullptr);
    const int noteBottom = _note->y() + _note->height();
    _progress->move(st::passcodePadding.top(),
                    noteBottom + (height() - noteBottom - _progress->height()) / 2);
}

void ForceUpgradeBox::onUpgrade() { boxUpdates()->restart(); }

void ForceUpgradeBox::onUpdateDownloading(qint64 ready, qint64 total) {
    _progress->setText(updateProgressText(ready, total));
}

void ForceUpgradeBox::onUpdateReady() {
    _progress->setText(lang(lng_settings_new_update_ready));
    _update->setDisabled(false);
}

void ForceUpgradeBox::onUpdateFailed() {
    onClose();
    Ui::showLayer(new InformBox(lang(lng_version_upgrade_failed), QString(), st::defaultBoxButton));
}

void ForceUpgradeBox::paintEvent(QPaintEvent *e) {
    Q_UNUSED(e);
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
}

void ForceUpgradeBox::resizeEvent(QResizeEvent *e) { Q_UNUSED(e); }

void ForceUpgradeBox::hideAll() {
    _note->hide();
    _update->hide();
    AbstractBox::hideAll();
}

void ForceUpgradeBox::showAll() {
    _note->show();
    _update->show();
    AbstractBox::showAll();
}
