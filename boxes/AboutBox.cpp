#include "boxes/AboutBox.h"

#include "app/AppResources.h"
#include "boxes/BoxUpdates.h"
#include "core/settings.h"
#include "core/version.h"
#include "lang/lang.h"
#include "lang/langresources.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/twidget.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

namespace {

QString testWordSetting = QStringLiteral("quillbee");

// Used when the configuration names no guide page of its own.
const QString kBuiltInGuide = QStringLiteral("https://tessaly.example/desktop/guide");

const QString kFaqBase = QStringLiteral("https://tessaly.example/faq");

QString versionText(bool longForm) {
    QString version = QString::fromLatin1(appVersionStr());
    if (longForm) version += QStringLiteral(".0");
    if (cDevVersion()) version += QStringLiteral(" dev");
    return lng_about_version(lt_version, version);
}

void centre(QWidget *widget, int boxWidth, int y) {
    widget->move((boxWidth - widget->width()) / 2, y);
}

} // namespace

QString norvelloFaqLink() {
    const int index = cLang();
    if (index <= 0 || index >= kLanguageCount) return kFaqBase;
    const QString code = QString::fromLatin1(LanguageCodes[index]);
    static const QStringList ownPages = {QStringLiteral("de"), QStringLiteral("es"),
                                         QStringLiteral("it"), QStringLiteral("ko")};
    if (ownPages.contains(code)) return kFaqBase + QLatin1Char('/') + code;
    if (code == QLatin1String("pt_BR")) return kFaqBase + QStringLiteral("/br");
    return kFaqBase;
}

QString AboutBox::testWord() { return testWordSetting; }

void AboutBox::setTestWord(const QString &word) { testWordSetting = word; }

AboutBox::AboutBox()
    : AbstractBox(st::aboutWidth),
      _version(new LinkButton(this, versionText(false), st::aboutVersionLink)),
      _versionLong(new LinkButton(this, versionText(true), st::aboutVersionLink)),
      _status(new LinkButton(this, lang(lng_settings_update_checking), st::aboutVersionLink)),
      _title(new FlatLabel(this, lang(lng_app_name), st::aboutNameLabel, st::aboutTextStyle)),
      _provider(new FlatLabel(this, lang(lng_about_provider).arg(boxUpdates()->providerName()),
                              st::aboutLabel, st::aboutTextStyle)),
      _check(new BoxButton(this, lang(lng_settings_check_now), st::defaultBoxButton)),
      _update(new BoxButton(this, lang(lng_menu_update), st::defaultBoxButton)),
      _help(new BoxButton(this, lang(lng_menu_about_help_link), st::defaultBoxButton)) {
    _versionLong->hide();
    _status->hide();
    _update->hide();

    const int s = st::aboutSkip;
    setMaxHeight(st::boxTitleHeight + int(st::introLogoWidth / cRetinaFactor()) + 2 * s +
                 _title->height() + s + _version->height() + s + _provider->height() +
                 st::boxButtonPadding.top() + _check->height() + st::boxButtonPadding.bottom());

    connect(_version, &Button::clicked, this, &AboutBox::onVersion);
    connect(_versionLong, &Button::clicked, this, &AboutBox::onVersion);
    connect(_check, &Button::clicked, this, &AboutBox::onCheckUpdate);
    connect(_update, &Button::clicked, this, &AboutBox::onUpdate);
    connect(_help, &Button::clicked, this, &AboutBox::onHelpLink);

    BoxUpdates *updates = boxUpdates();
    connect(updates, &BoxUpdates::updateChecking, this, &AboutBox::onUpdateChecking);
    connect(updates, &BoxUpdates::updateLatest, this, &AboutBox::onUpdateLatest);
    connect(updates, &BoxUpdates::updateDownloading, this, &AboutBox::onUpdateDownloading);
    connect(updates, &BoxUpdates::updateReady, this, &AboutBox::onUpdateReady);
    connect(updates, &BoxUpdates::updateFailed, this, &AboutBox::onUpdateFailed);
    connect(updates, &BoxUpdates::internetStateChange, this, &AboutBox::onInternetStateChange);

    prepare();
}

void AboutBox::setUpdatingState(UpdatingState state, bool force) {
    if (_state == state && !force) return;
    _state = state;
    const bool versionView = (state == IdleState || state == FailedState);
    _check->setVisible(state == IdleState || state == LatestState || state == FailedState);
    _update->setVisible(state == ReadyState);
    _status->setVisible(!versionView);
    _versionLong->hide();
    _version->setVisible(versionView);
    switch (state) {
    case CheckingState: _status->setText(lang(lng_settings_update_checking)); break;
    case LatestState: _status->setText(lang(lng_settings_latest_installed)); break;
    case ReadyState: _status->setText(lang(lng_settings_new_update_ready)); break;
    default: break;
    }
    if (state != DownloadingState) relayout();
}

void AboutBox::setDownloadProgress(qint64 ready, qint64 total) {
    _status->setText(updateProgressText(ready, total));
    relayout();
}

void AboutBox::relayout() {
    resizeEvent(nullptr);
    update();
}

void AboutBox::onVersion() {
    const bool longShown = !_versionLong->isHidden();
    _versionLong->setVisible(!longShown);
    _version->setVisible(longShown);
}

void AboutBox::onUpdate() { boxUpdates()->restart(); }

void AboutBox::onCheckUpdate() {
    BoxUpdates *updates = boxUpdates();
    if (cTestMode()) {
        // The dialog runs its own event loop: this box may be closed meanwhile.
        QPointer<AboutBox> alive(this);
        QStringList files;
        QByteArray content;
        const bool chosen = _filedialogGetFiles(
            files, content, lang(lng_choose_update_test_files), cFileFilterAll(), 0,
            cWorkingDir() + QStringLiteral("testUpdatePackage"));
        const QString file = files.isEmpty() ? QString() : files.front();
        if (chosen && !file.isEmpty() && QFileInfo(file).isFile()) {
            updates->unpackLocalPackage(file);
            return;
        }
        if (!alive) return;
    }
    _check->hide();
    _state = IdleState;
    cSetLastUpdateCheck(0);
    updates->startUpdateCheck(false, false);
}

void AboutBox::onUpdateChecking() { setUpdatingState(CheckingState); }

void AboutBox::onUpdateLatest() { setUpdatingState(LatestState); }

void AboutBox::onUpdateDownloading(qint64 ready, qint64 total) {
    setUpdatingState(DownloadingState);
    setDownloadProgress(ready, total);
}

void AboutBox::onUpdateFailed() { setUpdatingState(FailedState); }

void AboutBox::onUpdateReady() { setUpdatingState(ReadyState); }

void AboutBox::onHelpLink() {
    BoxUpdates *updates = boxUpdates();
    if (!updates->internetAvailable()) return;
    const QString configured = updates->guideAddress();
    const QString address = configured.isEmpty() ? kBuiltInGuide : configured;
    // Where no browser takes the page nothing would show at all: say so, with the address to
    // open by hand. The message takes the About box's place: waiting below it, the About box
    // came back with its OK, and the person's next click, meant for the window, only closed
    // it.
    updates->openAddress(address, [address](bool opened) {
        if (!opened) Ui::showLayer(new InformBox(lng_about_help_not_opened(lt_link, address)));
    });
}

void AboutBox::onInternetStateChange(bool) {
    _help->setVisible(boxUpdates()->internetAvailable());
    relayout();
}

void AboutBox::keyPressEvent(QKeyEvent *e) {
    if (e->nativeScanCode() && !e->isAutoRepeat())
        _pressedTexts.insert(e->nativeScanCode(), e->text());
    if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        onClose();
    } else {
        AbstractBox::keyPressEvent(e);
    }
}

void AboutBox::keyReleaseEvent(QKeyEvent *e) {
    // The text the key typed when pressed: "#" is Shift+3 on many keyboards, and Shift may be
    // let go before the 3, whose release alone reads "3".
    const quint32 scanCode = e->nativeScanCode();
    if (scanCode && _pressedTexts.contains(scanCode)) {
        testTestMode(_pressedTexts.take(scanCode));
    } else {
        testTestMode(e->text());
    }
}

void AboutBox::testTestMode(const QString &text) {
    if (text == QLatin1String("#")) {
        if (!_testKeys.isEmpty() && _testKeys == testWord()) changeTestMode();
        _collecting = !_collecting;
        clearTestKeys();
    } else if (_collecting) {
        addTestKey(text);
    }
}

void AboutBox::changeTestMode() { boxUpdates()->changeTestMode(); }

void AboutBox::clearTestKeys() { _testKeys.clear(); }

void AboutBox::addTestKey(const QString &text) { _testKeys += text; }

void AboutBox::paintEvent(QPaintEvent *e) {
    Q_UNUSED(e);
    Painter p(this);
    if (paint(p)) return;
    const QPixmap *icon = App::aboutIcon();
    const int logo = int(st::introLogoWidth / cRetinaFactor());
    if (!icon->isNull()) {
        const QPixmap scaled = icon->scaledToWidth(st::introLogoWidth, Qt::SmoothTransformation);
        p.drawPixmap(QRect((width() - logo) / 2, st::boxTitleHeight, logo,
                           int(scaled.height() / cRetinaFactor())),
                     scaled);
    }
}

void AboutBox::resizeEvent(QResizeEvent *e) {
    const int s = st::aboutSkip;
    const int w = width();
    centre(_title, w, st::boxTitleHeight + int(st::introLogoWidth / cRetinaFactor()) + 2 * s);
    const int versionTop = _title->y() + _title->height() + s;
    centre(_version, w, versionTop);
    centre(_versionLong, w, versionTop);
    centre(_status, w, versionTop);
    centre(_provider, w, versionTop + _version->height() + s);

    const int bottom = height() - st::boxButtonPadding.bottom();
    const int helpRight = w - st::boxButtonPadding.right();
    _help->move(helpRight - _help->width(), bottom - _help->height());
    const int right = _help->isHidden() ? helpRight : _help->x();
    const int top = bottom - _help->height();
    _check->move(right - _check->width(), top);
    _update->move(right - _update->width(), top);
    if (e) AbstractBox::resizeEvent(e);
}

void AboutBox::hideAll() {
    _title->hide();
    _version->hide();
    _versionLong->hide();
    _status->hide();
    _provider->hide();
    _check->hide();
    _update->hide();
    _help->hide();
    AbstractBox::hideAll();
}

void AboutBox::showAll() {
    AbstractBox::showAll();
    _title->show();
    _version->show();
    _versionLong->hide();
    BoxUpdates *updates = boxUpdates();
    // The line names the deployment's service; without a name it is left out (its row stays).
    const QString provider = updates->providerName();
    if (!provider.isEmpty()) _provider->setText(lang(lng_about_provider).arg(provider));
    _provider->setVisible(updates->connected() && !provider.isEmpty());
    _check->show();
    _update->hide();
    _status->hide();
    _help->setVisible(updates->internetAvailable());
    const int state = updates->updatingState();
    setUpdatingState(state == 1 ? DownloadingState : state == 2 ? ReadyState : IdleState, true);
}
