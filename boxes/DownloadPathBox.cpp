#include "boxes/DownloadPathBox.h"

#include "core/settings.h"
#include "lang/lang.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QDir>

namespace {

const QString kGroup = QStringLiteral("dir_type");
const QString kTemporary = QStringLiteral("tmp");

} // namespace

DownloadPathBox::DownloadPathBox()
    : AbstractBox(st::boxWideWidth),
      _path(cDownloadPath()),
      _default(new Radiobutton(this, kGroup, 0, lang(lng_download_path_default_radio),
                               _path.isEmpty(), st::defaultRadiobutton)),
      _temp(new Radiobutton(this, kGroup, 1, lang(lng_download_path_temp_radio),
                            _path == kTemporary, st::defaultRadiobutton)),
      _custom(new Radiobutton(this, kGroup, 2, lang(lng_download_path_dir_radio),
                              !_path.isEmpty() && _path != kTemporary, st::defaultRadiobutton)),
      _pathLink(new LinkButton(this, QString(), st::defaultBoxLinkButton)),
      _save(new BoxButton(this, lang(lng_connection_save), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)) {
    connect(_save, &Button::clicked, this, &DownloadPathBox::onSave);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);
    for (Radiobutton *option : {_default, _temp, _custom})
        connect(option, &Radiobutton::changed, this, &DownloadPathBox::onChange);
    connect(_pathLink, &Button::clicked, this, &DownloadPathBox::onEditPath);
    if (_custom->checked()) setPathText(QDir::toNativeSeparators(_path));
    updateHeight();
    prepare();
}

void DownloadPathBox::setPathText(const QString &path) {
    const int available = st::boxWideWidth - st::boxPadding.left() -
                          st::defaultRadiobutton.textPosition.x() - st::boxPadding.right();
    _pathLink->setText(st::boxTextFont->elided(path, available));
}

void DownloadPathBox::onChange() {
    if (_custom->checked()) {
        if (_path.isEmpty() || _path == kTemporary) {
            // No folder of the user's yet: the option matching the path until one is chosen.
            (_path.isEmpty() ? _default : _temp)->setChecked(true);
            onEditPath();
            if (!_path.isEmpty() && _path != kTemporary) _custom->setChecked(true);
        } else {
            setPathText(QDir::toNativeSeparators(_path));
        }
    } else if (_temp->checked()) {
        _path = kTemporary;
    } else if (_default->checked()) {
        _path = QString();
    }
    showAll();
    update();
}

void DownloadPathBox::onEditPath() {
    filedialogInit();
    const QString lastPath = cDialogLastPath();
    if (!cDownloadPath().isEmpty()) cSetDialogLastPath(cDownloadPath());
    QString folder;
    if (filedialogGetDir(folder, lang(lng_download_path_choose)) && !folder.isEmpty()) {
        _path = folder + QLatin1Char('/');
        setPathText(QDir::toNativeSeparators(_path));
    }
    cSetDialogLastPath(lastPath);
}

void DownloadPathBox::onSave() {
    cSetDownloadPath(_default->checked() ? QString() : _temp->checked() ? kTemporary : _path);
    Local::writeUserSettings();
    onClose();
}

void DownloadPathBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_download_path_header));
}

void DownloadPathBox::resizeEvent(QResizeEvent *e) {
    const auto &list = st::boxOptionListPadding;
    const int left = st::boxPadding.left() + list.left();
    _default->moveToLeft(left, st::boxTitleHeight + list.top(), width());
    _temp->moveToLeft(left, _default->y() + _default->height() + list.top(), width());
    _custom->moveToLeft(left, _temp->y() + _temp->height() + list.top(), width());
    _pathLink->moveToLeft(left + st::defaultRadiobutton.textPosition.x(),
                          _custom->y() + _custom->height() + st::downloadPathSkip, width());
    placeButtons(_save, _cancel);
    AbstractBox::resizeEvent(e);
}

void DownloadPathBox::hideAll() {
    _default->hide();
    _temp->hide();
    _custom->hide();
    _pathLink->hide();
    _save->hide();
    _cancel->hide();
    AbstractBox::hideAll();
}

void DownloadPathBox::showAll() {
    _default->show();
    _temp->show();
    _custom->show();
    _pathLink->setVisible(_custom->checked());
    _save->show();
    _cancel->show();
    AbstractBox::showAll();
    updateHeight();
}

void DownloadPathBox::updateHeight() {
    const auto &list = st::boxOptionListPadding;
    int height = st::boxTitleHeight + list.top() + _default->height() + list.top() +
                 _temp->height() + list.top() + _custom->height();
    if (_custom->checked()) height += st::downloadPathSkip + _pathLink->height();
    height += list.bottom() + st::boxButtonPadding.top() + _save->height() +
              st::boxButtonPadding.bottom();
    setMaxHeight(height);
}
