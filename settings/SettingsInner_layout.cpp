// The page's visibility rules, layout, painting and input. The layout places every control and
// remembers where the painted rows go (headers, captions, chips, the preview), so the painting
// draws exactly where the layout put them.

#include "settings/SettingsInner.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/BoxUpdates.h"
#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "protocol/xmppHeader.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "settings/SettingsSeams.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include <cmath>

namespace {

// The style value is cut to whole pixels in one place, so that layout and painting advance by the
// same step.
int littleSkip() { return int(st::setLittleSkip); }

int linkHeight() { return st::linkFont->height; }

// The text of a label chip.
QString chipText(const QString &label) { return QStringLiteral("<%1>").arg(label); }

} // namespace

// The login type is looked up at each call. showAll() and layout() both use this test, which keeps
// the validity boxes and their header appearing together.
bool SettingsInner::passwordLogin() {
    return XmppStorage::AccountManager::shareInstance()->userLoginType(Xmpp::selfName()) ==
           Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD;
}

// Launch at start and the send-to menu exist only where the platform functions behind them act:
// on Linux they do nothing, and a row that changes nothing would report a failure as success.
// The platform setting reads 1 on every build, so the build decides.
bool SettingsInner::systemRowsShown() {
#ifdef Q_OS_WIN
    return cPlatform() == 0;
#else
    return false;
#endif
}

// This flag concerns the name: it paints it grey, keeps the hand cursor off it and stops a press
// from opening the nickname box. The photo does not depend on it.
bool SettingsInner::editingForbidden() {
    return Xmpp::server().dynamicFunctionInfo.forbiddenEditUserBasicinfo;
}

// A location or a remark is enough to show the block. A phone number counts only on a server
// without tokens, so with tokens an account that has nothing but a phone number gets no contact
// header.
bool SettingsInner::contactBlockShown() const {
    return !_location.isEmpty() || !_remark.isEmpty() ||
           (!Xmpp::server().functionInfo.hasToken() && !_phone.isEmpty());
}

// This sets visibility and moves nothing, so a caller whose change adds or removes a row has to
// call layout() afterwards. The conditions here must agree with those there, or a gap or an
// unplaced control would result.
void SettingsInner::showAll() {
    Xmpp::User *user = self();
    _changePasswordButton->setVisible(!validString(cAccessToken()));
    _cancelPhotoLink->hide();
    // While the account has no id the link invites to choose one; once the link is hidden,
    // paintProfile() draws the id text in its place.
    _orvoIdLink->setVisible(user && user->orvoId().isEmpty());
    _editLabelsLink->setVisible(user != nullptr);
    if (user) {
        _appLockBox->hide();
        _appLockBox->setDisabled(true);
        _screenshotPunishBox->show();
        _secModeHiddenBox->show();
    } else {
        _appLockBox->hide();
        _secModeHiddenBox->hide();
    }
    for (FlatCheckbox *box : {_readReceiptsBox, _burnReceiptsBox, _receiptsLabelBox, _showPhoneBox,
                              _phoneSearchableBox, _orvoIdSearchableBox, _publicSwitchBox}) {
        box->setVisible(user != nullptr);
    }
    _autoUpdateBox->hide();
    setUpdatingState(_updatingState, true);
    const bool password = passwordLogin();
    for (FlatCheckbox *box :
         {_passwordNeverBox, _password7DaysBox, _password30DaysBox, _passwordForeverBox}) {
        box->setVisible(password);
    }
    _autoStartBox->setVisible(systemRowsShown());
    _sendToMenuBox->setVisible(systemRowsShown());
    if (user) {
        _dontAskDownloadPathBox->setVisible(!cNoFile());
        // When the path is asked for each time there is no fixed folder to show or to clear.
        // Otherwise the clear link needs both the "tmp" folder and the state "exists"; in the
        // states clearing, cleared and failed a painted text stands at its position.
        if (cAskDownloadPath()) {
            _downloadPathLink->hide();
            _clearDownloadsLink->hide();
        } else {
            _downloadPathLink->setVisible(!cNoFile());
            _clearDownloadsLink->setVisible(cDownloadPath() == QLatin1String("tmp") &&
                                            _tempDirState == TempDirExists);
        }
        _newMsgRingBox->show();
        // The gallery is offered only with a connection; layout() then moves the other two links
        // up into its place.
        _backFromGalleryLink->setVisible(boxUpdates()->internetAvailable());
        _backFromFileLink->show();
        _backResetLink->setVisible(cChatBackgroundId() != App::kDefaultBackground);
    } else {
        // The element type is spelled out because the list mixes checkboxes and links, from which
        // the compiler could not deduce a common type.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 _dontAskDownloadPathBox, _downloadPathLink, _clearDownloadsLink, _newMsgRingBox,
                 _backFromGalleryLink, _backFromFileLink, _backResetLink}) {
            w->hide();
        }
    }
    // These rows are hidden after setUpdatingState(), so they stay off the page whatever that call
    // did with them.
    _autoUpdateBox->hide();
    _checkNowLink->hide();
    _restartNowLink->hide();
    for (FlatButton *button : {_syncDataButton, _logoutButton, _logoutAndQuitButton}) {
        button->setVisible(user != nullptr);
    }
}

void SettingsInner::updateSize(int width) {
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a button at 1000 with
    // height 40 has its bottom at 1039 and ends at 1040. The geometry is that of the last layout;
    // if the new size changes it, layout() corrects the height itself.
    resize(width, _logoutAndQuitButton->geometry().bottom() + 1 + int(st::setBottom));
}

void SettingsInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    layout();
}

void SettingsInner::layout() {
    _left = int((width() - st::setWidth) / 2);
    // The headers are collected anew in each pass, and before the test for a user, so that no
    // title of an earlier account remains.
    _headers.clear();
    Xmpp::User *user = self();
    if (!user) return;

    const int left = _left, little = littleSkip(), line = linkHeight();
    // The title is recorded at the current y before y moves on, so it is painted inside the space
    // skipped for it.
    const auto header = [this](int &y, const QString &title) {
        _headers.push_back({title, y});
        y += int(st::setHeaderSkip);
    };
    // A control takes its height and the gap whether or not it is visible. A row that can be
    // hidden therefore needs a condition around its call.
    const auto row = [left, little](int &y, QWidget *control) {
        control->move(left, y);
        y += control->height() + little;
    };

    // The profile block.
    int y = int(st::setTop + st::setPhotoSize);
    const int buttonLeft = profileLeft();
    // The button centres its text: the text, not the button, starts on the column of the name
    // and the public id above it.
    const int textInset = (_changePasswordButton->width() - _changePasswordButton->textWidth()) / 2;
    _changePasswordButton->move(buttonLeft - textInset, y - _changePasswordButton->height());
    _orvoIdLink->move(buttonLeft + int(st::setStatusLeft),
                      int(st::setTop + st::setStatusTop) + st::setStatusFont->ascent / 2);
    _setPhotoButton->move(left + (int(st::setPhotoSize) - _setPhotoButton->width()) / 2,
                          int(st::setTop) +
                              (int(st::setPhotoSize) - _setPhotoButton->height()) / 2);
    _cancelPhotoLink->move(buttonLeft, int(st::setTop));

    // The contact info.
    const int infoWidth = int(st::setWidth - st::setContactInfoLeft);
    const int valueLeft = left + 2 * int(st::setContactInfoLeft);
    // A top of -1 means that the row is not laid out; the painting draws a row only when its top
    // is 0 or more.
    _phoneTop = _locationTop = _remarkTop = -1;
    if (contactBlockShown()) {
        header(y, lang(lng_settings_section_contact_info));
        if (!Xmpp::server().functionInfo.hasToken()) {
            _phoneTop = y;
            y += line + little;
        }
        if (!_location.isEmpty()) {
            _locationTop = y;
            // The height depends on how the text wraps at infoWidth, so the painting has to draw
            // it with that same width.
            _locationHeight = _locationText.countHeight(infoWidth);
            y += _locationHeight + little;
        }
        if (!_remark.isEmpty()) {
            _remarkTop = y;
            _remarkHeight = _remarkText.countHeight(infoWidth);
            y += _remarkHeight + little;
        }
    }

    // The labels: chips flow to the right and wrap where the next would pass the limit.
    _labelCaptionTop = y;
    _editLabelsLink->move(valueLeft, y);
    _labelLefts.clear();
    _labelTops.clear();
    const int chipsRight = valueLeft + infoWidth;
    int x = valueLeft;
    y += line + little;
    for (const QString &label : std::as_const(_labels)) {
        // The width is taken from the text with its angle brackets, in the font the painting uses.
        const int w = st::linkFont->width(chipText(label));
        // The gap is added after the test, so it never forces a wrap by itself. With a start of
        // 100, a limit of 400 and a gap of 10, chips of 150 and 120 go to 100 and 260; a third of
        // 100 would run from 390 to 490 and starts the next line at 100.
        if (x + w > chipsRight) {
            y += line + little;
            x = valueLeft;
        }
        // Both lists grow together, one entry per label, because the painting reads them with the
        // index of the label.
        _labelTops.push_back(y);
        _labelLefts.push_back(x);
        x += w + int(st::labelSpacing);
    }
    // The loop leaves y on the last chip line, and this steps past it. Without labels one empty
    // line remains under the caption.
    y += line + little;

    // The cloud storage.
    _capacityTop = -1;
    if (!cNoFile()) {
        header(y, lang(lng_settings_section_cloud_storage));
        _capacityTop = y;
        // In language 0 the link follows the measured caption; in the others it stands in the
        // common value column.
        const int capacityLeft =
            cLang() == 0 ? left + st::linkFont->width(lang(lng_settings_single_cloud_capacity)) +
                               int(st::setContactInfoLeft)
                         : valueLeft;
        _capacityLink->move(capacityLeft, y);
        y += line + little;
    }

    header(y, lang(lng_settings_section_security));
    row(y, _secModeHiddenBox);

    header(y, lang(lng_settings_section_privacy));
    for (FlatCheckbox *box :
         {_readReceiptsBox, _burnReceiptsBox, _receiptsLabelBox, _showPhoneBox, _phoneSearchableBox,
          _orvoIdSearchableBox, _screenshotPunishBox, _publicSwitchBox}) {
        row(y, box);
    }

    if (passwordLogin()) {
        header(y, lang(lng_settings_save_head));
        for (FlatCheckbox *box :
             {_passwordNeverBox, _password7DaysBox, _password30DaysBox, _passwordForeverBox}) {
            row(y, box);
        }
    }

    if (systemRowsShown()) {
        header(y, lang(lng_settings_section_system));
        row(y, _autoStartBox);
        row(y, _sendToMenuBox);
    }

    header(y, lang(lng_settings_lang_tilte));
    row(y, _changeLangLink);

    // The chat options: the preview with its links to the right.
    header(y, lang(lng_settings_section_chat));
    y += little;
    _backgroundTop = y;
    const int linksLeft = left + int(st::setBackgroundSize) + little;
    // The links run down beside the preview with their own coordinate. The page's y advances by
    // the preview alone.
    int p = y + line + little;
    _backFromGalleryLink->move(linksLeft, p);
    // The connection may have changed since showAll() last ran, so both are asked. isHidden()
    // tells whether the link itself was hidden, whereas isVisible() would also be false as long as
    // the page is not on the screen.
    if (boxUpdates()->internetAvailable() && !_backFromGalleryLink->isHidden())
        p += _backFromGalleryLink->height() + little;
    _backFromFileLink->move(linksLeft, p);
    p += _backFromFileLink->height() + little;
    _backResetLink->move(linksLeft, p);
    y += int(st::setBackgroundSize) + little;

    // The download folder.
    _downloadCaptionTop = -1;
    if (!cNoFile()) {
        _dontAskDownloadPathBox->move(left, y);
        y += _dontAskDownloadPathBox->height();
        // The path row takes space only when a fixed folder is in use; otherwise the ring box
        // follows directly.
        if (!cAskDownloadPath()) {
            y += little;
            _downloadCaptionTop = y;
            _downloadPathLink->move(left + int(st::setVersionLeft) + _downloadPathLeft, y);
            if (cDownloadPath() == QLatin1String("tmp")) {
                _clearDownloadsLink->move(
                    _downloadPathLink->x() + little + _downloadPathLink->width(), y);
            }
            y += _downloadPathLink->height();
        }
        y += little;
    }

    _newMsgRingBox->move(left, y);
    y += _newMsgRingBox->height() + 2 * little;

    // The action buttons centre their texts: the texts, not the buttons, start on the page's
    // column, under the headings above them.
    for (FlatButton *button : {_syncDataButton, _logoutButton, _logoutAndQuitButton}) {
        button->move(left - (button->width() - button->textWidth()) / 2, y);
        y += button->height() + little;
    }

    // A relayout that moved the last row (labels wrapping, a row shown or hidden) keeps the
    // page as tall as its rows, so the scroll area reaches the last button.
    const int needed = _logoutAndQuitButton->geometry().bottom() + 1 + int(st::setBottom);
    // The resize can bring a resize event and with it a second pass. The width is unchanged then,
    // so the rows land in the same places, the height already equals `needed`, and the recursion
    // ends. A page of width 0 keeps its height.
    if (width() > 0 && height() != needed) resize(width(), needed);
}

void SettingsInner::paintEvent(QPaintEvent *e) {
    bool loading = false;
    auto *content = qobject_cast<MainWidget *>(App::main());
    // The loading state is asked twice because checkChatBackground() may complete it. In that case
    // the preview is renewed now and this paint already shows the new picture.
    if (content && content->chatBackgroundLoading()) {
        content->checkChatBackground();
        if (content->chatBackgroundLoading()) {
            loading = true;
        } else {
            updateChatBackground();
        }
    } else if (_backgroundDirty) {
        updateChatBackground();
    }

    Painter p(this);
    p.setClipRect(e->rect());
    Xmpp::User *user = self();
    if (!user) return;

    paintProfile(p, user);

    const int left = _left, little = littleSkip(), line = linkHeight();
    const int valueLeft = left + 2 * int(st::setContactInfoLeft);
    const int infoWidth = int(st::setWidth - st::setContactInfoLeft);
    p.setFont(st::setHeaderFont);
    p.setPen(st::setHeaderColor);
    for (const Header &h : std::as_const(_headers)) {
        // drawText() takes the baseline, not the top edge, so the font's ascent is added to the
        // row's top here and for the captions below.
        p.drawText(left + int(st::setHeaderLeft),
                   h.top + int(st::setHeaderTop) + st::setHeaderFont->ascent, h.title);
    }

    // Captions and read-only values, all grey.
    p.setFont(st::linkFont);
    p.setPen(st::gray);
    const int ascent = st::linkFont->ascent;
    if (_phoneTop >= 0) {
        p.drawText(left, _phoneTop + ascent, lang(lng_settings_phone_number));
        p.drawText(valueLeft, _phoneTop + ascent, _phone);
    }
    if (_locationTop >= 0) {
        p.drawText(left, _locationTop + ascent, lang(lng_settings_region));
        _locationText.draw(p, valueLeft, _locationTop, infoWidth, style::al_left);
    }
    if (_remarkTop >= 0) {
        p.drawText(left, _remarkTop + ascent, lang(lng_settings_remark));
        _remarkText.draw(p, valueLeft, _remarkTop, infoWidth, style::al_left);
    }
    p.drawText(left, _labelCaptionTop + ascent, lang(lng_settings_label));
    // The chips are plain text: a label holding markup shows as it was written.
    for (int i = 0; i < _labels.size() && i < _labelLefts.size(); ++i) {
        // The loop stops at the shorter of the two lists, so a label without a stored position is
        // not drawn.
        p.drawText(_labelLefts[i], _labelTops[i] + ascent, chipText(_labels[i]));
    }
    if (_capacityTop >= 0) {
        p.drawText(left, _capacityTop + ascent, lang(lng_settings_single_cloud_capacity));
    }

    // The chat background.
    p.setPen(st::black);
    // The caption uses the free line that layout() leaves above the first link beside the preview.
    p.drawText(left + int(st::setBackgroundSize) + little, _backgroundTop + ascent,
               lang(lng_settings_section_background));
    paintBackgroundPreview(p, _backgroundTop, loading);

    // The download folder and the state of its clearing.
    if (_downloadCaptionTop >= 0) {
        p.setPen(st::black);
        p.drawText(left + int(st::setVersionLeft), _downloadCaptionTop + ascent,
                   lang(lng_download_path_label));
        if (cDownloadPath() == QLatin1String("tmp")) {
            QString status;
            int statusWidth = 0;
            // Absent and existing folders leave the width at 0 and draw nothing; when the folder
            // exists, the clear link may stand there instead.
            switch (_tempDirState) {
            case TempDirClearing:
                status = lang(lng_download_path_clearing);
                statusWidth = _clearingWidth;
                break;
            case TempDirCleared:
                status = lang(lng_download_path_cleared);
                statusWidth = _clearedWidth;
                break;
            case TempDirClearFailed:
                status = lang(lng_download_path_clear_failed);
                statusWidth = _clearFailedWidth;
                break;
            default: break;
            }
            if (statusWidth) {
                p.drawText(_downloadPathLink->x() + little + _downloadPathLink->width(),
                           _downloadCaptionTop + ascent, status);
            }
        }
    }
    Q_UNUSED(line);
}

// Layout, painting and nameArea() all take this column, so the name, its clickable area and the
// button's text move together.
int SettingsInner::profileLeft() const {
    return _left + int(st::setPhotoSize + st::setVersionLeft);
}

void SettingsInner::paintProfile(Painter &p, Xmpp::User *user) {
    const int buttonLeft = profileLeft();
    const int top = int(st::setTop);
    // The icons are there once the media are loaded.
    const QPixmap none;
    // The result is a reference, so `none` must outlive each use of it, which it does as a local
    // of the whole method. A missing icon becomes an empty pixmap of width 0 and takes no room.
    const auto icon = [&none](const QPixmap *pixmap) -> const QPixmap & {
        return pixmap ? *pixmap : none;
    };
    const QPixmap &man = icon(App::sexManIcon());
    const QPixmap &velsk = icon(App::velskProfileIcon());
    // The 20 are the two gaps of 10 before the icons drawn further down. With a column of 500, a
    // buttonLeft 120 into it, a name inset of 10 and two icons of 16, the name may take 500 - 120
    // - 10 - 32 - 20 = 318. A negative rest becomes 0.
    const int nameLimit = qMax(0, _left + int(st::setWidth) - buttonLeft - int(st::setNameLeft) -
                                      man.width() - velsk.width() - 20);
    if (editingForbidden()) {
        p.setPen(st::gray);
    } else {
        p.setPen(st::black);
    }
    const int nameLeft = buttonLeft + int(st::setNameLeft);
    _nameText.drawElided(p, nameLeft, top + int(st::setNameTop), nameLimit, 1, style::al_left);
    // The icons follow the name as drawn: with a limit of 318 a name of 80 puts them after 80, and
    // one of 500 after 318.
    const int nameRight = nameLeft + qMin(_nameText.maxWidth(), nameLimit);

    // The photo.
    const QRect square(_left, top, int(st::setPhotoSize), int(st::setPhotoSize));
    Xmpp::PeerImage *photo = user->photo();
    if (_photoLink) {
        if (photo)
            p.drawPixmap(square.topLeft(), photo->pixCircled(square.width(), square.height()));
    } else {
        // Without a photo link the upload image fades in over the picture. At full opacity the
        // picture beneath is not drawn at all, and the opacity is put back to 1 so that what
        // follows is not faded.
        if (_photoOver.current() < 1) {
            if (photo && !user->avatar().isEmpty()) {
                p.drawPixmap(square.topLeft(), photo->pixCircled(square.width(), square.height()));
            } else {
                p.drawPixmap(square, App::sprite(), st::setOverPhotoImg);
            }
        }
        if (_photoOver.current() > 0) {
            p.setOpacity(_photoOver.current());
            p.drawPixmap(square, App::sprite(), st::setOverPhotoImg);
            p.setOpacity(1);
        }
    }

    if (_orvoIdLink->isHidden()) {
        p.setFont(st::linkFont);
        p.setPen(st::gray);
        p.drawText(buttonLeft + int(st::setStatusLeft),
                   top + int(st::setStatusTop) + st::setStatusFont->ascent, _orvoIdText);
    }

    // On a retina display the pixmaps hold twice the pixels of the area they cover, so an icon of
    // 32 counts as 16 here.
    const int divider = cRetina() ? 2 : 1;
    const QPixmap &gender = icon(App::genderIcon(user->gender()));
    const int iconsBottom = top + _nameText.minHeight();
    if (!gender.isNull())
        p.drawPixmap(nameRight + 10, iconsBottom - man.height() / divider, gender);
    // The second icon is offset by the width of the male icon, whatever gender icon was drawn, so
    // it keeps its distance even when that one is missing.
    const Xmpp::User::OrvoType orvo = user->orvo();
    if (orvo == Xmpp::User::Dorsk || orvo == Xmpp::User::Velsk) {
        const QPixmap &key = orvo == Xmpp::User::Dorsk ? icon(App::dorskProfileIcon()) : velsk;
        if (!key.isNull())
            p.drawPixmap(nameRight + 10 + man.width() / divider + 10,
                         iconsBottom - key.height() / divider, key);
    }
}

void SettingsInner::paintBackgroundPreview(Painter &p, int top, bool loading) {
    const int size = int(st::setBackgroundSize);
    if (!loading) {
        p.drawPixmap(_left, top, _background);
        return;
    }
    auto *content = qobject_cast<MainWidget *>(App::main());
    // A null thumbnail, also the case without a main widget, skips the blurred picture and leaves
    // just the loading indicator.
    const QImage thumb = content ? content->newBackgroundThumb() : QImage();
    if (!thumb.isNull()) {
        // A cheap blur: down to a few pixels and smoothly up again.
        const QImage wide = thumb.scaledToWidth(size, Qt::SmoothTransformation);
        // For a preview of 160 the picture shrinks to 20 pixels across and grows back, which
        // smears the detail. The minimum of 1 keeps a very flat picture from being scaled to
        // nothing.
        const QImage blurred =
            wide.scaled(qMax(1, size / 8), qMax(1, wide.height() / 8), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation)
                .scaled(wide.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The source square is centred vertically: a blurred picture 160 wide and 240 high is read
        // from row 40 to row 200.
        p.drawImage(QRect(_left, top, size, size), blurred,
                    QRect(0, (blurred.height() - size) / 2, size, size));
    }

    // The loading indicator: dots that brighten one after the other.
    const QSize box = st::mediaviewLoader;
    const QRect indicator(int(_left + (size - box.width()) / 2.),
                          int(top + (size - box.height()) / 2.), box.width(), box.height());
    p.fillRect(indicator, st::photoLoaderBg->brush);
    const QSize dot = st::mediaviewLoaderPoint;
    const int count = int(st::photoLoaderCnt), skip = int(st::mediaviewLoaderSkip);
    // There is one gap fewer than there are dots. Three dots of 10 with gaps of 5 in a box of 100
    // leave 100 - 30 - 10 = 60, so they start 30 from its edge.
    const int dotsLeft =
        indicator.x() + (box.width() - count * dot.width() - (count - 1) * skip) / 2;
    const int dotsTop = indicator.y() + (box.height() - dot.height()) / 2;
    const double period = st::photoLoaderPeriod, d1 = st::photoLoaderDuration1,
                 d2 = st::photoLoaderDuration2;
    // The phase comes from the clock alone, so no animation state is kept between paints.
    double t = std::fmod(double(getms(false)), period);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Each dot lags the previous one by the delta; a phase that falls below 0 wraps round into
        // the period.
        t -= st::photoLoaderDelta;
        while (t < 0) t += period;
        double a = 0;
        // The brightness rises during d1, falls during d2 and rests at 0 until the period ends.
        // With d1 = 200 and d2 = 600, t = 100 and t = 500 both give 0.5, and from 800 on it is 0.
        if (t >= d1 + d2) {
            a = 0;
        } else if (t > d1) {
            a = (d1 + d2 - t) / d2;
        } else {
            a = t / d1;
        }
        QColor colour = st::white->color;
        // The result is spread between the minimum and 1: with a minimum of 0.4, a = 0.5 gives an
        // opacity of 0.7.
        colour.setAlphaF(st::photoLoaderAlphaMin + a * (1 - st::photoLoaderAlphaMin));
        p.fillRect(QRect(dotsLeft + i * (dot.width() + skip), dotsTop, dot.width(), dot.height()),
                   colour);
    }
}

QRect SettingsInner::nameArea() const {
    // The area ends with the name or with the button's width, whichever is shorter. For a button
    // of 200 and an inset of 10, a name of 300 gives 190 and one of 80 gives 80. A width of 0
    // contains no point.
    const int width =
        qMin(_changePasswordButton->width() - int(st::setNameLeft), _nameText.maxWidth());
    return QRect(profileLeft() + int(st::setNameLeft), int(st::setTop + st::setNameTop),
                 qMax(0, width), st::setNameFont->height);
}

QRect SettingsInner::photoArea() const {
    // This is the same square that paintProfile() fills; the hover test, the press and the repaint
    // of the fade rely on that.
    return QRect(_left, int(st::setTop), int(st::setPhotoSize), int(st::setPhotoSize));
}

void SettingsInner::mouseMoveEvent(QMouseEvent *e) {
    if (!self()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    _overName = nameArea().contains(e->pos()) && !editingForbidden();
    const bool overPhoto = photoArea().contains(e->pos());
    // The fade starts only when the pointer crosses the edge; starting it at each move inside the
    // photo would keep restarting it. With a photo link there is no fade, but the button still
    // appears.
    if (overPhoto != _overPhoto) {
        _overPhoto = overPhoto;
        if (!_photoLink) {
            _photoOver.start(overPhoto ? 1. : 0.);
            anim::start(this);
        }
        _setPhotoButton->setVisible(overPhoto);
    }
    setCursor((_overName || _overPhoto) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SettingsInner::mousePressEvent(QMouseEvent *e) {
    // The hover state is brought to the position of the press first, as a press may come without a
    // move before it.
    mouseMoveEvent(e);
    Xmpp::User *user = self();
    if (!user) return;
    if (nameArea().contains(e->pos())) {
        if (!editingForbidden()) openSelfNicknameBox(Xmpp::selfName(), user->nickname());
        // A press on the name ends here even when editing is forbidden, so it never reaches the
        // photo branch.
        return;
    }
    if (photoArea().contains(e->pos())) {
        // With a link the press goes to the link together with its mouse button; without one, any
        // button opens the picture dialog.
        if (_photoLink) {
            _photoLink->onClick(e->button());
        } else {
            onUpdatePhoto();
        }
    }
}

void SettingsInner::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        if (TWindow *window = App::wnd()) window->showSettings();
    }
    // Accepting each key, also those not handled here, keeps it from travelling on to the parent
    // widget.
    e->accept();
}

// The event arrives accepted and is left so, which stops it here; the QWidget version would ignore
// it and pass it to the parent.
void SettingsInner::contextMenuEvent(QContextMenuEvent *e) { Q_UNUSED(e); }

bool SettingsInner::animStep(double ms) {
    // With a duration of 200, 50 ms give 0.25 of the way. From 1 on the value is set to its exact
    // target and the false result ends the animation.
    const double dt = ms / st::setPhotoDuration;
    bool running = true;
    if (dt >= 1) {
        _photoOver.finish();
        running = false;
    } else {
        _photoOver.update(dt, anim::linear);
    }
    // Just the photo's square is repainted, since the fade touches nothing else.
    update(photoArea());
    return running;
}
