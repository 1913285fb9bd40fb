// The page's construction, its copy of the own data and the signals that refresh it. The
// layout, the painting and the input are in SettingsInner_layout.cpp.

#include "settings/SettingsInner.h"

#include "app/AppBackground.h"
#include "app/AppPeerEnvironment.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "app/window.h"
#include "boxes/BoxUpdates.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "protocol/JidNames.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "settings/SettingsWidget.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>

namespace {

template <typename Control>
Control *named(Control *control, const char *name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

FlatCheckbox *settingsCheckbox(SettingsInner *page, const char *name, const QString &label,
                               bool checked) {
    return named(new FlatCheckbox(page, label, checked, st::cbDefFlat, false), name);
}

LinkButton *settingsLink(SettingsInner *page, const char *name, const QString &text) {
    return named(new LinkButton(page, text, st::btnDefLink), name);
}

// The own settings record, read without a reload from the database.
Xmpp::UserSettings &ownSettings() { return Xmpp::userSettings(Xmpp::userSettingsName(), false); }

QString capacityTextOf(Xmpp::User *user) {
    if (!user) return QString();
    return lng_orvo_cloud_capacity_lite(
        lt_current, formatSizeTextEx(qint64(user->currentCapacitySingleTotal())), lt_max,
        formatSizeTextEx(qint64(user->maxCapacitySingleTotal())));
}

} // namespace

SettingsInner::SettingsInner(SettingsWidget *parent, Xmpp::User *self)
    : QWidget(parent),
      _nickname(self ? self->nickname() : QString()),
      _changePasswordButton(
          named(new FlatButton(this, lang(lng_change_password_title), st::btnSetUpload),
                "changePasswordButton")),
      _cancelPhotoLink(settingsLink(this, "cancelPhotoLink", lang(lng_cancel))),
      _setPhotoButton(named(new BoxButton(this, lang(lng_settings_upload), st::avatarBoxButton),
                            "setPhotoButton")),
      _phone(self ? Xmpp::Utils::nameToPhone(self->name()) : QString()),
      _orvoIdText(orvoIdTextFor(self ? self->orvoId() : QString())),
      _orvoIdLink(settingsLink(this, "orvoIdLink", _orvoIdText)),
      _locationText(int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right()),
      _remarkText(int(st::setWidth) - int(st::setContactInfoLeft)),
      _location(self ? self->location() : QString()),
      _remark(self ? shownRemark(self->remark()) : QString()),
      _labels(self ? shownLabels(self->labels()) : QStringList()),
      _editLabelsLink(settingsLink(this, "editLabelsLink", lang(lng_settings_edit_label))),
      _capacityText(capacityTextOf(self)),
      _capacityLink(settingsLink(this, "capacityLink", _capacityText)),
      _appLockBox(settingsCheckbox(this, "appLockBox", lang(lng_settings_app_lock),
                                   ownSettings().security.appLock != Xmpp::AppLockTypeNone)),
      _screenshotPunishBox(settingsCheckbox(this, "screenshotPunishBox",
                                            lang(lng_settings_screenshot_punish),
                                            ownSettings().security.screenshotPunish)),
      _secModeHiddenBox(settingsCheckbox(this, "secModeHiddenBox",
                                         lang(lng_settings_sec_mode_hidden),
                                         ownSettings().security.secModeSwitchHidden)),
      _readReceiptsBox(settingsCheckbox(this, "readReceiptsBox",
                                        lang(lng_settings_send_message_recv_and_read_recipts),
                                        ownSettings().sendRecvReadReceipts)),
      _burnReceiptsBox(settingsCheckbox(this, "burnReceiptsBox",
                                        lang(lng_settings_send_message_destroy_recipts),
                                        ownSettings().sendDestroyReceipts)),
      _receiptsLabelBox(settingsCheckbox(this, "receiptsLabelBox",
                                         lang(lng_settings_show_receipts_label),
                                         ownSettings().showReceiptsLabel)),
      _showPhoneBox(settingsCheckbox(this, "showPhoneBox",
                                     lang(lng_settings_show_friend_phone_number),
                                     ownSettings().showPhoneToContacts)),
      // The two search keys hold each other's text ("search_me_by_orvoid" says "Searchable
      // by cellphone number"), as language files keyed by these names have it: each box
      // takes the key whose text names the setting it changes.
      _phoneSearchableBox(settingsCheckbox(this, "phoneSearchableBox",
                                           lang(lng_settings_search_me_by_orvoid),
                                           ownSettings().phoneSearchable)),
      _orvoIdSearchableBox(settingsCheckbox(this, "orvoIdSearchableBox",
                                            lang(lng_settings_search_me_by_phone_number),
                                            ownSettings().orvoIdSearchable)),
      _publicSwitchBox(settingsCheckbox(this, "publicSwitchBox", lang(lng_allow_discover_self),
                                        ownSettings().publicSwitch)),
      _changeLangLink(settingsLink(this, "changeLangLink", lang(lng_settings_change_lang))),
      _autoUpdateBox(
          settingsCheckbox(this, "autoUpdateBox", lang(lng_settings_auto_update), cAutoUpdate())),
      _checkNowLink(settingsLink(this, "checkNowLink", lang(lng_settings_check_now))),
      _restartNowLink(settingsLink(this, "restartNowLink", lang(lng_settings_update_now))),
      _passwordNeverBox(settingsCheckbox(this, "passwordNeverBox",
                                         lang(lng_settings_save_password_never), false)),
      _password7DaysBox(settingsCheckbox(this, "password7DaysBox",
                                         lang(lng_settings_save_password_7_day), false)),
      _password30DaysBox(settingsCheckbox(this, "password30DaysBox",
                                          lang(lng_settings_save_password_30_day), false)),
      _passwordForeverBox(settingsCheckbox(this, "passwordForeverBox",
                                           lang(lng_settings_save_password_forever), false)),
      _autoStartBox(
          settingsCheckbox(this, "autoStartBox", lang(lng_settings_auto_start), cAutoStart())),
      _sendToMenuBox(
          settingsCheckbox(this, "sendToMenuBox", lang(lng_settings_add_sendto), cSendToMenu())),
      _dontAskDownloadPathBox(settingsCheckbox(
          this, "dontAskDownloadPathBox", lang(lng_download_path_dont_ask), !cAskDownloadPath())),
      _downloadPathLeft(st::linkFont->width(lang(lng_download_path_label)) +
                        st::linkFont->spaceWidth),
      _downloadPathLink(settingsLink(this, "downloadPathLink", QString())),
      _clearDownloadsLink(settingsLink(this, "clearDownloadsLink", lang(lng_download_path_clear))),
      _clearingWidth(st::linkFont->width(lang(lng_download_path_clearing))),
      _clearedWidth(st::linkFont->width(lang(lng_download_path_cleared))),
      _clearFailedWidth(st::linkFont->width(lang(lng_download_path_clear_failed))),
      _newMsgRingBox(settingsCheckbox(this, "newMsgRingBox", lang(lng_settings_new_message_ring),
                                      cNewMsgRing())),
      _backFromGalleryLink(
          settingsLink(this, "backFromGalleryLink", lang(lng_settings_bg_from_gallery))),
      _backFromFileLink(settingsLink(this, "backFromFileLink", lang(lng_settings_bg_from_file))),
      _backResetLink(settingsLink(this, "backResetLink", lang(lng_settings_bg_clear))),
      _syncDataButton(named(new FlatButton(this, lang(lng_settings_sync_data), st::btnLogout),
                            "syncDataButton")),
      _logoutButton(
          named(new FlatButton(this, lang(lng_settings_logout), st::btnLogout), "logoutButton")),
      _logoutAndQuitButton(
          named(new FlatButton(this, lang(lng_settings_logout_and_quit), st::btnLogout),
                "logoutAndQuitButton")) {
    updateDownloadPathText();
    TWindow *window = App::wnd();
    Xmpp::XmppManager *manager = Xmpp::manager();

    if (self) {
        if (window) connect(window, SIGNAL(imageLoaded()), this, SLOT(update()));
        setNameText(_nickname);
        makePhotoLink(self, true);
        if (Xmpp::PeerImage *photo = self->photo()) photo->load();
        _locationText.setText(st::linkFont, _location);
        _remarkText.setText(st::linkFont, _remark);
        _editLabelsLink->show();
        _orvoIdLink->setVisible(self->orvoId().isEmpty());
        if (manager) {
            const QString id = manager->queryTotalSingleCloudCapacity();
            Q_UNUSED(id);
        }
    }
    if (manager) {
        connect(manager, &Xmpp::XmppManager::peersUserUpdated, this, &SettingsInner::onUserUpdated);
        connect(manager, &Xmpp::XmppManager::peersSelfUpdated, this, &SettingsInner::reloadData);
        connect(manager, &Xmpp::XmppManager::serverForbiddenEditUserBasicinfoChange, this,
                &SettingsInner::onForbiddenChange);
        // The answer to the capacity request above is stored on the own user; without this the
        // link would read zero of zero until some other change reloads the page.
        connect(
            manager, &Xmpp::XmppManager::sessionOrvoCloudCapacityUpdate, this,
            [this](bool ok, const QString &peer, const QString &) { onCapacityUpdate(ok, peer); });
    }
    BoxUpdates *updates = boxUpdates();
    connect(updates, &BoxUpdates::internetStateChange, this, &SettingsInner::onInternetStateChange);

    // A token login has no password to change: the button stays hidden and unconnected.
    if (validString(cAccessToken())) {
        _changePasswordButton->hide();
    } else {
        connect(_changePasswordButton, &Button::clicked, this, &SettingsInner::onChangePassword);
    }
    connect(_cancelPhotoLink, &Button::clicked, this, &SettingsInner::onUpdatePhotoCancel);
    connect(_orvoIdLink, &Button::clicked, this, &SettingsInner::onOrvoID);
    connect(_editLabelsLink, &Button::clicked, this, &SettingsInner::onEditLabels);
    if (manager)
        connect(manager, &Xmpp::XmppManager::setOrvoIDResult, this,
                &SettingsInner::onOrvoIDSetResult);
    _setPhotoButton->hide();
    _setPhotoButton->setGeometry(0, 0, int(st::setPhotoSize), _setPhotoButton->height());
    connect(_setPhotoButton, &Button::clicked, this, &SettingsInner::onUpdatePhoto);

    const std::pair<FlatCheckbox *, void (SettingsInner::*)()> switches[] = {
        {_publicSwitchBox, &SettingsInner::onPublicSwitch},
        {_burnReceiptsBox, &SettingsInner::onSendBurnReceipts},
        {_readReceiptsBox, &SettingsInner::onSendReadReceipts},
        {_showPhoneBox, &SettingsInner::onShowPhoneNumber},
        {_receiptsLabelBox, &SettingsInner::onShowReceipts},
        {_orvoIdSearchableBox, &SettingsInner::onMeCanbeSearchedByID},
        {_phoneSearchableBox, &SettingsInner::onMeCanSearchedByPhoneNum},
        {_screenshotPunishBox, &SettingsInner::onScreenshotPunishment},
        {_secModeHiddenBox, &SettingsInner::onModeHide}};
    for (const auto &row : switches) connect(row.first, &Button::clicked, this, row.second);
    connect(_changeLangLink, &Button::clicked, this, &SettingsInner::onChangeLanguage);
    connect(_autoUpdateBox, &Button::clicked, this, &SettingsInner::onAutoUpdate);
    connect(_checkNowLink, &Button::clicked, this, &SettingsInner::onCheckNow);
    connect(_restartNowLink, &Button::clicked, this, &SettingsInner::onRestartNow);

    updatePasswordCheckBtn();
    connect(_passwordNeverBox, &Button::clicked, this, &SettingsInner::onNeverSavePassword);
    connect(_password7DaysBox, &Button::clicked, this, &SettingsInner::onSavePasswordOneWeek);
    connect(_password30DaysBox, &Button::clicked, this, &SettingsInner::onSavePasswordOneMonth);
    connect(_passwordForeverBox, &Button::clicked, this, &SettingsInner::onSavePasswordForever);
    connect(_autoStartBox, &Button::clicked, this, &SettingsInner::onAutoStart);
    connect(_sendToMenuBox, &Button::clicked, this, &SettingsInner::onSendToMenu);

    connect(updates, &BoxUpdates::updateChecking, this, &SettingsInner::onUpdateChecking);
    connect(updates, &BoxUpdates::updateLatest, this, &SettingsInner::onUpdateLatest);
    connect(updates, &BoxUpdates::updateDownloading, this, &SettingsInner::onUpdateDownloading);
    connect(updates, &BoxUpdates::updateReady, this, &SettingsInner::onUpdateReady);
    connect(updates, &BoxUpdates::updateFailed, this, &SettingsInner::onUpdateFailed);

    if (!cNoFile()) {
        connect(_dontAskDownloadPathBox, &Button::clicked, this,
                &SettingsInner::onDontAskDownloadPath);
        connect(_downloadPathLink, &Button::clicked, this, &SettingsInner::onDownloadPathEdit);
        connect(_clearDownloadsLink, &Button::clicked, this, &SettingsInner::onDownloadPathClear);
    }
    if (window) {
        _tempDirState = tempDirStateFromWindow(window->tempDirState());
        connect(window, &TWindow::tempDirCleared, this, &SettingsInner::onTempDirCleared);
        connect(window, &TWindow::tempDirClearFailed, this, &SettingsInner::onTempDirClearFailed);
    }

    connect(_newMsgRingBox, &Button::clicked, this, &SettingsInner::onNewMsgRing);

    if (!cChatBackground() || cChatBackground()->isNull())
        App::initBackground(App::kDefaultBackground, QImage(), false);
    updateChatBackground();

    connect(_backFromGalleryLink, &Button::clicked, this, &SettingsInner::onBackFromGallery);
    connect(_backFromFileLink, &Button::clicked, this, &SettingsInner::onBackFromFile);
    connect(_backResetLink, &Button::clicked, this, &SettingsInner::onBackReset);
    if (window) {
        connect(_syncDataButton, &FlatButton::clicked, window, &TWindow::onSyncData);
        connect(_logoutButton, &FlatButton::clicked, window, &TWindow::onLogout);
        connect(_logoutAndQuitButton, &FlatButton::clicked, window, &TWindow::onLogoutAndQuit);
    }
    if (cNoFile()) {
        _capacityLink->hide();
    } else {
        connect(_capacityLink, &Button::clicked, this, &SettingsInner::onSingleCloudCapacityClick);
    }

    updateOnlineDisplay();

    switch (updates->updatingState()) {
    case 1:
        setUpdatingState(UpdatingDownload, true);
        setDownloadProgress(updates->updatingReady(), updates->updatingSize());
        break;
    case 2: setUpdatingState(UpdatingReady, true); break;
    default: setUpdatingState(UpdatingNone, true); break;
    }

    setMouseTracking(true);
}

SettingsInner::~SettingsInner() = default;

Xmpp::User *SettingsInner::self() { return Xmpp::peerData()->user(Xmpp::selfName()); }

int SettingsInner::tempDirStateFromWindow(int windowState) {
    switch (windowState) {
    case 0: return TempDirClearing;
    case 1: return TempDirExists;
    default: return TempDirEmpty;
    }
}

QString SettingsInner::shownRemark(const QString &remark) {
    if (remark.size() <= kRemarkLimit) return remark;
    return remark.left(kRemarkCut) + QStringLiteral("...");
}

QStringList SettingsInner::shownLabels(const QStringList &labels) {
    return labels.mid(0, kLabelsShown);
}

QString SettingsInner::orvoIdTextFor(const QString &orvoId) {
    if (orvoId.isEmpty()) return lang(lng_settings_choose_username);
    return QString(lang(lng_profile_orvoid)) + QStringLiteral(": ") + orvoId;
}

void SettingsInner::setNameText(const QString &nickname) {
    _nameText.setText(st::setNameFont, nickname, _textNameOptions);
}

void SettingsInner::makePhotoLink(Xmpp::User *user, bool refreshRecord) {
    // Both the full picture and its thumbnail must be known for the photo to open.
    if (user->avatarSrc().isNull() || user->avatarThumb().isNull()) return;
    PhotoData *record = App::photo(user->name());
    if (!record) return;
    if (refreshRecord) {
        if (auto *picture = dynamic_cast<App::PeerPicture *>(user->photo())) {
            record->full = picture->image();
        }
        record->date = uint64(QDateTime::currentMSecsSinceEpoch());
    }
    _photoLink = TextLinkPtr(new PhotoLink(record, user));
}

void SettingsInner::updateDownloadPathText() {
    const QString path = cDownloadPath();
    QString text;
    if (path.isEmpty()) {
        text = lang(lng_download_path_default);
    } else if (path == QLatin1String("tmp")) {
        text = lang(lng_download_path_temp);
    } else {
        const int room = int(st::setWidth) - int(st::setVersionLeft) - _downloadPathLeft;
        text = st::linkFont->elided(QDir::toNativeSeparators(path), room);
    }
    _downloadPathLink->setText(text);
}

void SettingsInner::reloadData() {
    if (Xmpp::User *user = self()) {
        if (user->nickname() != _nickname) {
            _nickname = user->nickname();
            setNameText(_nickname);
        }
        makePhotoLink(user, true);
        _orvoIdLink->setVisible(user->orvoId().isEmpty());
        _editLabelsLink->show();
        _phone = Xmpp::Utils::nameToPhone(user->name());
        _orvoIdText = orvoIdTextFor(user->orvoId());
        _orvoIdLink->setText(_orvoIdText);
        _capacityText = capacityTextOf(user);
        _capacityLink->setText(_capacityText);
        if (user->location() != _location) {
            _location = user->location();
            _locationText.setText(st::linkFont, _location);
        }
        // A cut remark or label list never equals the user's, so it is set again each time.
        if (user->remark() != _remark) {
            _remark = shownRemark(user->remark());
            _remarkText.setText(st::linkFont, _remark);
        }
        if (user->labels() != _labels) _labels = shownLabels(user->labels());

        const Xmpp::UserSettings &settings = ownSettings();
        _appLockBox->setChecked(settings.security.appLock != Xmpp::AppLockTypeNone);
        _screenshotPunishBox->setChecked(settings.security.screenshotPunish);
        _secModeHiddenBox->setChecked(settings.security.secModeSwitchHidden);
        _readReceiptsBox->setChecked(settings.sendRecvReadReceipts);
        _burnReceiptsBox->setChecked(settings.sendDestroyReceipts);
        _receiptsLabelBox->setChecked(settings.showReceiptsLabel);
        _showPhoneBox->setChecked(settings.showPhoneToContacts);
        _phoneSearchableBox->setChecked(settings.phoneSearchable);
        _orvoIdSearchableBox->setChecked(settings.orvoIdSearchable);
        _publicSwitchBox->setChecked(settings.publicSwitch);

        if (Xmpp::PeerImage *photo = user->photo()) photo->load();
    }
    layout();
    update();
}

void SettingsInner::updateOnlineDisplay() {
    reloadData();
    layout();
    showAll();
    update();
}

void SettingsInner::onUserUpdated(Xmpp::User *user) {
    if (user && user->name() == Xmpp::selfName()) reloadData();
}

void SettingsInner::onForbiddenChange(bool forbidden) {
    Q_UNUSED(forbidden);
    reloadData();
}

void SettingsInner::updateBackgroundRect() {}

void SettingsInner::peerUpdated(Xmpp::Peer *peer) {
    Xmpp::User *user = self();
    if (!user || !peer || peer->name() != user->name()) return;
    if (Xmpp::User *asUser = peer->asUser()) {
        if (!asUser->avatarSrc().isNull() && !asUser->avatarThumb().isNull())
            makePhotoLink(user, false);
    }
    if (user->nickname() != _nickname) {
        _nickname = user->nickname();
        setNameText(_nickname);
        update();
    }
}

void SettingsInner::onInternetStateChange(bool isAvailable) {
    if (isAvailable == !_backFromGalleryLink->isHidden()) return;
    _backFromGalleryLink->setVisible(isAvailable);
    layout();
    update();
}

void SettingsInner::onCapacityUpdate(bool ok, const QString &peer) {
    Xmpp::User *user = self();
    if (!ok || !user || peer != user->name()) return;
    _capacityText = capacityTextOf(user);
    _capacityLink->setText(_capacityText);
    update();
}

void SettingsInner::updatePasswordCheckBtn() {
    const qint64 stored =
        XmppStorage::AccountManager::shareInstance()->userPasswordDuration(Xmpp::selfName());
    const std::pair<qint64, FlatCheckbox *> boxes[] = {{kPasswordNever, _passwordNeverBox},
                                                       {kPassword7Days, _password7DaysBox},
                                                       {kPassword30Days, _password30DaysBox},
                                                       {kPasswordForever, _passwordForeverBox}};
    bool matched = false;
    for (const auto &box : boxes) matched = matched || box.first == stored;
    if (!matched) return;
    for (const auto &box : boxes) box.second->setChecked(box.first == stored);
}

void SettingsInner::updateChatBackground() {
    const int size = int(st::setBackgroundSize) * cIntRetinaFactor();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(cRetinaFactor());
    image.fill(Qt::transparent);
    if (const QPixmap *paper = cChatBackground(); paper && !paper->isNull()) {
        const int w = paper->width(), h = paper->height();
        const int side = qMin(w, h);
        const QRect from(w > h ? (w - h) / 2 : 0, h > w ? (h - w) / 2 : 0, side, side);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, int(st::setBackgroundSize), int(st::setBackgroundSize)), *paper,
                     from);
    }
    _background = QPixmap::fromImage(image, Qt::ColorOnly);
    _background.setDevicePixelRatio(cRetinaFactor());
    _backgroundDirty = false;
    showAll();
}

void SettingsInner::needBackgroundUpdate(bool tile) {
    Q_UNUSED(tile);
    _backgroundDirty = true;
    updateChatBackground();
}

void SettingsInner::setUpdatingState(UpdatingState state, bool force) {
    if (_updatingState == state && !force) return;
    _updatingState = state;
    if (!cAutoUpdate()) {
        _checkNowLink->hide();
        _restartNowLink->hide();
        return;
    }
    switch (state) {
    case UpdatingNone:
    case UpdatingLatest: _restartNowLink->hide(); break;
    case UpdatingCheck:
    case UpdatingDownload:
    case UpdatingFail:
        _checkNowLink->hide();
        _restartNowLink->hide();
        break;
    case UpdatingReady: _checkNowLink->hide(); break;
    }
    update(0, _restartNowLink->y() - 10, width(), _restartNowLink->height() + 20);
}

void SettingsInner::setDownloadProgress(qint64 ready, qint64 total) {
    const QString text = updateProgressText(ready, total);
    if (text == _downloadProgressText) return;
    _downloadProgressText = text;
    if (cAutoUpdate())
        update(0, _restartNowLink->y() - 10, width(), _restartNowLink->height() + 20);
}

void SettingsInner::onUpdateChecking() { setUpdatingState(UpdatingCheck, false); }

void SettingsInner::onUpdateLatest() { setUpdatingState(UpdatingLatest, false); }

void SettingsInner::onUpdateDownloading(qint64 ready, qint64 total) {
    setUpdatingState(UpdatingDownload, false);
    setDownloadProgress(ready, total);
}

void SettingsInner::onUpdateReady() { setUpdatingState(UpdatingReady, false); }

void SettingsInner::onUpdateFailed() { setUpdatingState(UpdatingFail, false); }

void SettingsInner::onTempDirCleared(int task) {
    if (task & 1) _tempDirState = TempDirCleared;
    showAll();
    update();
}

void SettingsInner::onTempDirClearFailed(int task) {
    if (task & 1) _tempDirState = TempDirClearFailed;
    showAll();
    update();
}
