// What the page's rows do: the profile actions, the switches kept on the server, the local
// options, the language, the chat background, the download folder and the update rows.

#include "settings/SettingsInner.h"

#include "app/AppBackground.h"
#include "app/ReadyUpdate.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/apputils.h"
#include "app/window.h"
#include "boxes/BackgroundBox.h"
#include "boxes/ChangePasswordBox.h"
#include "boxes/DownloadPathBox.h"
#include "boxes/LabelChosenBox.h"
#include "boxes/LanguageBox.h"
#include "boxes/PhotoCropBox.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "platform/platform.h"
#include "protocol/xmppHeader.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "settings/SettingsSeams.h"
#include "storage/localstorage.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

namespace {

// The filter of the picture dialogs: "Image files (*.jpg *.jpeg *.png *.gif);;All files (*)".
QString imagesFilter() {
    // The literal supplies the star of the first extension and the join that of each later one, so
    // the extensions must carry their own dot. An empty list would leave "(*)", which matches
    // every file.
    return QStringLiteral("Image files (*") + cImgExtensions().join(QStringLiteral(" *")) +
           QStringLiteral(");;") + cFileFilterAll();
}

// A picture the user picks, decoded opaque; null when cancelled or unreadable.
QImage chooseImage() {
    QString file;
    QByteArray content;
    // A dialog that was accepted may hand back the bytes themselves or a path. The bytes win when
    // both are there, and with neither the result is the same null image as after a cancel.
    if (!filedialogGetOpenFile(file, content, lang(lng_choose_images), imagesFilter()))
        return QImage();
    if (!content.isEmpty()) return App::readImage(content, nullptr, true, nullptr);
    if (!file.isEmpty()) return App::readImage(file, nullptr, true, nullptr, nullptr);
    return QImage();
}

// The switches below read the stored value at the moment of the click and send its negation. They
// do not look at the check mark of their box, which may differ from the store until the next
// reload.
const Xmpp::UserSettings &storedSettings() {
    return Xmpp::userSettings(Xmpp::userSettingsName(), false);
}

} // namespace

void SettingsInner::onUpdatePhoto() {
    // A cancelled dialog and an unreadable file both arrive as a null image and end the slot
    // without a message. The ratio test lets the limit itself through: 1000 by 100 is accepted,
    // 1001 by 100 is not.
    const QImage image = chooseImage();
    // Pictures more than ten times as wide as high (or the reverse) make no profile photo.
    if (image.isNull() || image.width() > 10 * image.height() ||
        image.height() > 10 * image.width())
        return;
    Ui::showLayer(new PhotoCropBox(image, Xmpp::selfName(), true));
}

void SettingsInner::onUpdatePhotoCancel() {
    if (Application *app = Application::app()) app->cancelPhotoUpdate(Xmpp::selfName());
    showAll();
    update();
}

void SettingsInner::onChangePassword() {
    // The same condition hides the button in showAll(); testing it again here covers a call that
    // does not come from a visible button.
    if (validString(cAccessToken())) return;
    // Held: a press beside the box does not close it.
    Ui::showLayer(new ChangePasswordBox(), false, true);
}

void SettingsInner::onSingleCloudCapacityClick() {
    Xmpp::User *user = self();
    auto *content = qobject_cast<MainWidget *>(App::main());
    // The cast gives null when the main widget is absent or of another type, and the click then
    // does nothing.
    if (!user || !content) return;
    content->hideMediaOverview();
    content->showMediaOverview(user, OverviewFiles, -3, false, -1);
}

QString SettingsInner::orvoIdProblem(const QString &id) {
    // The length is judged first, so "ab!" gets the length message although its last character is
    // wrong too. With four characters, "abc!" passes this line and is refused by the next. Sizes 4
    // and 20 are both accepted.
    if (id.size() < 4 || id.size() > 20) return lang(lng_set_orvoid_length_invalid);
    if (!App::checkOrvoIDValid(id)) return lang(lng_set_orvoid_content_invalid);
    return QString();
}

void SettingsInner::onOrvoID() {
    Xmpp::User *user = self();
    // The id can be chosen once, so an account that has one never reaches the editor. showAll()
    // hides the link by the same rule.
    if (!user || !user->orvoId().isEmpty()) return;
    // The callback captures nothing and calls only static or global functions, so it does not
    // depend on the page still existing. It returns false for a bad text, after reporting the
    // reason through `error`, and also when there is no manager or the manager refuses the
    // request.
    openPropertyBox(lang(lng_set_orvoid_title), lang(lng_set_orvoid_ph), QString(),
                    [](const QString &text, const std::function<void(const QString &)> &error) {
                        const QString problem = orvoIdProblem(text);
                        if (!problem.isEmpty()) {
                            error(problem);
                            return false;
                        }
                        Xmpp::XmppManager *manager = Xmpp::manager();
                        return manager && manager->setOrvoID(Xmpp::selfName(), text);
                    });
}

void SettingsInner::onEditLabels() {
    if (!self()) return;
    // The box edits a copy of this page's list and hands every list it sent back; the
    // connection ends with the page, and the box closes with it.
    auto *box = new LabelChosenBox(_labels);
    connect(box, &LabelChosenBox::labelsChanged, this, &SettingsInner::onLabelsChanged);
    connect(this, &QObject::destroyed, box, &LabelChosenBox::onClose);
    Ui::showLayer(box);
}

void SettingsInner::onLabelsChanged(const QStringList &labels) {
    _labels = labels;
    // The own record follows what was sent, so that the next reload keeps the new chips.
    if (Xmpp::User *user = self()) {
        user->setLabels(_labels);
        peerUpdated(user);
    }
    // The chip positions are computed from the new list before the repaint, because the painting
    // pairs each label with a stored position by index.
    layout();
    update();
}

void SettingsInner::onOrvoIDSetResult(int code, QString info) {
    // Success shows at the next reload, when the stored profile carries the id.
    if (code == 0) return;
    // The server's reason, when it gives one, stands on a line of its own.
    QString text = lang(lng_set_orvoid_failed);
    if (!info.isEmpty()) text += QLatin1Char('\n') + info;
    Ui::showLayer(new InformBox(text));
}

void SettingsInner::onSendReadReceipts() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserProperties(QStringLiteral("sendRecvReadReceipts"),
                                         !storedSettings().sendRecvReadReceipts);
}

void SettingsInner::onSendBurnReceipts() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserProperties(QStringLiteral("sendDestroyReceipts"),
                                         !storedSettings().sendDestroyReceipts);
}

void SettingsInner::onShowReceipts() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserProperties(QStringLiteral("showReceiptsLabel"),
                                         !storedSettings().showReceiptsLabel);
}

void SettingsInner::onModeHide() {
    // This is the one server switch that looks at the disabled flag of its box before it sends.
    if (_secModeHiddenBox->getState() & Button::FlagDisabled) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserProperties(QStringLiteral("secModeSwitchHidden"),
                                         !storedSettings().security.secModeSwitchHidden);
}

void SettingsInner::onPublicSwitch() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserProperties(Xmpp::Constants::UserSettings::Key::PublicSwitch,
                                         !storedSettings().publicSwitch);
}

void SettingsInner::onShowPhoneNumber() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setShowPhone(!storedSettings().showPhoneToContacts);
}

void SettingsInner::onScreenshotPunishment() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setScreenshotPunishment(!storedSettings().security.screenshotPunish);
}

void SettingsInner::onMeCanbeSearchedByID() {
    // This slot and the next share one request and differ in the stored field and the key. Both
    // must name the same property, or a click would negate one setting and send it as the other.
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserPropertiesSearchable(!storedSettings().orvoIdSearchable,
                                                   QStringLiteral("orvoidsearch"));
}

void SettingsInner::onMeCanSearchedByPhoneNum() {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        (void)manager->setUserPropertiesSearchable(!storedSettings().phoneSearchable,
                                                   QStringLiteral("phonesearch"));
}

void SettingsInner::onAppLock() { (void)_appLockBox->checked(); }

// The box has already changed its mark when this runs. Clicking "7 days" while "never" is checked
// finds the box checked, stores 604800000 (7 * 24 * 3600 * 1000) and then unchecks "never".
// Clicking it again finds it unchecked, stores nothing, and the refresh restores the mark.
void SettingsInner::savePasswordFor(FlatCheckbox *box, qint64 validity) {
    if (box->getState() & Button::FlagDisabled) return;
    if (box->checked()) {
        XmppStorage::AccountManager::shareInstance()->updateUserPasswordDuration(Xmpp::selfName(),
                                                                                 validity);
    }
    // The four boxes are one choice: clicking the checked one checks it again.
    updatePasswordCheckBtn();
}

void SettingsInner::onNeverSavePassword() { savePasswordFor(_passwordNeverBox, kPasswordNever); }

void SettingsInner::onSavePasswordOneWeek() { savePasswordFor(_password7DaysBox, kPassword7Days); }

// Thirty days are 2592000000 ms, more than a 32-bit int holds (2147483647), so validities travel
// as qint64.
void SettingsInner::onSavePasswordOneMonth() {
    savePasswordFor(_password30DaysBox, kPassword30Days);
}

// "Forever" is a finite span as well: 3153600000000 ms are 36500 days.
void SettingsInner::onSavePasswordForever() {
    savePasswordFor(_passwordForeverBox, kPasswordForever);
}

void SettingsInner::onAutoStart() {
    if (_autoStartBox->getState() & Button::FlagDisabled) return;
    // The mark is read once, so the option and the platform call receive the same value.
    const bool on = _autoStartBox->checked();
    cSetAutoStart(on);
    psAutoStart(on, false);
    // Written either way: a choice turned off must not come back at the next start.
    Local::writeSettings();
}

void SettingsInner::onSendToMenu() {
    if (_sendToMenuBox->getState() & Button::FlagDisabled) return;
    cSetSendToMenu(_sendToMenuBox->checked());
    psSendToMenu(_sendToMenuBox->checked(), false);
    Local::writeSettings();
}

void SettingsInner::onNewMsgRing() {
    if (_newMsgRingBox->getState() & Button::FlagDisabled) return;
    cSetNewMsgRing(_newMsgRingBox->checked());
    Local::writeSettings();
}

// The two built-in languages swap: 0 asks for 1, and any other value asks for 0.
void SettingsInner::onChangeLanguage() {
    // A custom language file goes to the built-in English.
    (void)askLanguageRestart(cLang() == 0 ? 1 : 0);
}

void SettingsInner::onBackFromGallery() { Ui::showLayer(new BackgroundBox()); }

QImage SettingsInner::cutToWallpaper(const QImage &image) {
    // The products are formed in 64 bits, since a height of 524288 times 4096 already exceeds an
    // int. For 10000 by 2 the widest allowed part is 8192, so the cut starts at (10000 - 8192) / 2
    // = 904 and drops the same amount on the right. A null image has both sides 0, passes both
    // tests and comes back unchanged.
    constexpr qint64 kRatio = 4096;
    const qint64 w = image.width(), h = image.height();
    if (w > h * kRatio) return image.copy(int((w - h * kRatio) / 2), 0, int(h * kRatio), int(h));
    if (h > w * kRatio) return image.copy(0, int((h - w * kRatio) / 2), int(w), int(w * kRatio));
    return image;
}

void SettingsInner::onBackFromFile() {
    QString file;
    QByteArray content;
    // A cancelled dialog ends here silently; a file that was chosen but cannot be decoded goes on
    // to the message below.
    if (!filedialogGetOpenFile(file, content, lang(lng_choose_images), imagesFilter())) return;
    QImage image;
    if (!content.isEmpty()) {
        image = App::readImage(content, nullptr, true, nullptr);
    } else if (!file.isEmpty()) {
        image = App::readImage(file, nullptr, true, nullptr, nullptr);
    }
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        Ui::showLayer(new InformBox(lang(lng_settings_bg_from_file_invalid)));
        return;
    }
    // The background is replaced first, because the preview is rebuilt from whatever background is
    // current.
    App::initBackground(App::kFileBackground, cutToWallpaper(image), false);
    updateChatBackground();
}

void SettingsInner::onBackReset() {
    App::initBackground(App::kDefaultBackground, QImage(), false);
    updateChatBackground();
    update();
}

void SettingsInner::onDontAskDownloadPath() {
    if (_dontAskDownloadPathBox->getState() & Button::FlagDisabled) return;
    // The box says "don't ask" while the option says "ask", hence the negation. The option is
    // written with the user settings, unlike the start, send-to and ring options, which go through
    // writeSettings().
    cSetAskDownloadPath(!_dontAskDownloadPathBox->checked());
    Local::writeUserSettings();
    // Visibility comes before placement: layout() asks whether the gallery link is hidden, and it
    // reads the same option to reserve or drop the folder row.
    showAll();
    layout();
    update();
}

void SettingsInner::onDownloadPathEdit() {
    auto *box = new DownloadPathBox();
    // The box reports just that it closed, so the path is read again whether or not it was
    // changed.
    connect(box, &LayeredWidget::closed, this, &SettingsInner::onDownloadPathEdited);
    Ui::showLayer(box);
}

void SettingsInner::onDownloadPathEdited() {
    // The path text is renewed before layout(), which places the clear link behind the width of
    // the path link.
    updateDownloadPathText();
    showAll();
    layout();
    update();
}

void SettingsInner::onDownloadPathClear() {
    auto *box = new ConfirmBox(lang(lng_sure_clear_downloads));
    connect(box, &ConfirmBox::confirmed, this, &SettingsInner::onDownloadPathClearSure);
    Ui::showLayer(box);
}

void SettingsInner::onDownloadPathClearSure() {
    Ui::hideLayer(false);
    if (TWindow *window = App::wnd()) window->tempDirDelete(1);
    // In this state showAll() hides the clear link, and the painting writes the progress text in
    // its place.
    _tempDirState = TempDirClearing;
    showAll();
    update();
}

void SettingsInner::onAutoUpdate() {
    if (_autoUpdateBox->getState() & Button::FlagDisabled) return;
    // The option is flipped before the branch, so the branch acts on the new value.
    cSetAutoUpdate(!cAutoUpdate());
    Local::writeSettings();
    layout();
    Application *app = Application::app();
    if (cAutoUpdate()) {
        if (app) app->startUpdateCheck(false, false);
        if (_updatingState == UpdatingNone) _checkNowLink->hide();
        if (_updatingState == UpdatingReady) _restartNowLink->hide();
    } else {
        if (app) app->stopUpdate();
        _restartNowLink->hide();
        _checkNowLink->hide();
    }
    update();
}

void SettingsInner::onCheckNow() {
    if (!cAutoUpdate()) return;
    cSetLastUpdateCheck(0);
    if (Application *app = Application::app()) app->startUpdateCheck(false, false);
}

void SettingsInner::onRestartNow() {
    (void)checkReadyUpdate();
    // The choice follows the state the page has recorded, not the result of the check above. Both
    // ways set their flags before quitting, as nothing runs here afterwards to set them.
    if (_updatingState == UpdatingReady) {
        cSetRestartingUpdate(true);
    } else {
        cSetRestarting(true);
        cSetRestartingToSettings(true);
    }
    App::quit();
}
