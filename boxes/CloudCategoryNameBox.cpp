#include "boxes/CloudCategoryNameBox.h"

#include "app/AppResources.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

namespace {

// The characters a category name may not hold: they would break the paths the files of a
// category are saved under.
const QString kRefusedCharacters = QStringLiteral("/\\:*?\"<>|");

} // namespace

LangKey CloudCategoryNameBox::localNameError(const QString &name) {
    if (name.isEmpty()) return lng_overview_type_add_new_name_empty;
    if (name.size() > kMaxNameLength) return lng_overview_type_add_new_name_length;
    for (const QChar c : name) {
        if (kRefusedCharacters.contains(c)) return lng_overview_type_add_new_name_invalid;
    }
    return lngkeys_cnt;
}

CloudCategoryNameBox::CloudCategoryNameBox(const QString &title, const QString &confirmText,
                                           NameCheck nameCheck, Done done,
                                           const QString &categoryId)
    : AbstractBox(st::boxWideWidth),
      _field(new InputField(this, st::defaultInputField, lang(lng_overview_type_add_new_name))),
      _confirm(new BoxButton(this, confirmText, st::defaultBoxButton)),
      _title(title),
      _categoryId(categoryId),
      _nameCheck(std::move(nameCheck)),
      _done(std::move(done)) {}

void CloudCategoryNameBox::init() {
    setCloseButtonShow(false);
    setBlueTitle(true);
    _close = new ImageButton(this, *App::boxCloseIcon());
    connect(_close, &Button::clicked, this, &AbstractBox::onClose);

    connect(_field, &InputField::submitted, this, [this](bool) { onSubmit(); });
    connect(_field, &InputField::changed, this, &CloudCategoryNameBox::onCodeChanged);
    connect(_confirm, &Button::clicked, this, &CloudCategoryNameBox::onSubmitClick);

    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _field->height() +
                 st::passcodeSkip + st::boxButtonPadding.top() + _confirm->height() +
                 st::boxButtonPadding.bottom());
}

void CloudCategoryNameBox::onSubmitClick() { onSubmit(); }

void CloudCategoryNameBox::onSubmit() {
    if (!Xmpp::manager() || Xmpp::manager()->state() != 2) {
        setErrorText(lang(lng_orvo_error_server_tiemout));
        return;
    }
    const QString name = _field->getLastText().trimmed();
    LangKey error = localNameError(name);
    if (error == lngkeys_cnt && _nameCheck && !_nameCheck(name))
        error = lng_overview_type_add_new_name_exist;
    if (error != lngkeys_cnt) {
        _field->showError();
        setErrorText(lang(error));
        return;
    }
    disableAll();
    _pendingName = name;
    _requestId = sendRequest(name);
}

void CloudCategoryNameBox::takeResult(bool ok, quint64 id, const QString &text) {
    enableAll();
    if (ok && !_requestId.isEmpty() && text == _requestId) {
        _categoryId = QString::number(id);
        if (_done) {
            const Done done = std::move(_done);
            _done = nullptr;
            done({{QStringLiteral("categoryName"), _pendingName},
                  {QStringLiteral("categoryId"), _categoryId}});
        }
        onClose();
    } else if (!ok) {
        setErrorText(text);
    }
}

void CloudCategoryNameBox::onCodeChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void CloudCategoryNameBox::setErrorText(const QString &text) {
    _error = text;
    update();
}

void CloudCategoryNameBox::disableAll() {
    _field->setEnabled(false);
    _confirm->setDisabled(true);
    _confirm->setEnabled(false);
}

void CloudCategoryNameBox::enableAll() {
    _field->setEnabled(true);
    _confirm->setDisabled(false);
    _confirm->setEnabled(true);
}

void CloudCategoryNameBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    if (_error.isEmpty()) return;
    // The title painting leaves its font set.
    p.setFont(st::boxTitleFont);
    p.setPen(st::setErrColor);
    const QRect line(st::boxPadding.left(), _field->y() + _field->height(), _field->width(),
                     st::introErrHeight);
    p.drawText(line, _error, QTextOption(Qt::AlignCenter));
}

void CloudCategoryNameBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    const int fieldWidth = width() - 2 * st::boxTitlePosition.x();
    _field->resize(fieldWidth, _field->height());
    _field->moveToLeft((width() - fieldWidth) / 2, st::boxTitleHeight + st::passcodePadding.top(),
                       width());
    _confirm->moveToRight(st::passcodePadding.right() + 20,
                          _field->y() + _field->height() + st::introSkip + 20, width());
    const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
    _close->moveToRight(inset, inset, width());
}

void CloudCategoryNameBox::hideAll() {
    AbstractBox::hideAll();
    _field->hide();
    _close->hide();
    _confirm->hide();
}

void CloudCategoryNameBox::showAll() {
    AbstractBox::showAll();
    _field->show();
    _close->show();
    _confirm->show();
}
