#include "chat/InputToolBarText.h"

#include "app/AppResources.h"
#include "chat/ComposerHost.h"
#include "chat/MessageFieldDelegate.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr int kSampleRate = 48000;
constexpr int kMaxSamples = 288000000; // 100 minutes
constexpr int kFullLevel = 32767;
constexpr double kLevelDuration = 100.;

ComposerRecorder *recorder() {
    ComposerHost *host = Chat::composerHost();
    return host ? host->recorder() : nullptr;
}

} // namespace

InputToolBarText::InputToolBarText(QWidget *parent, MessageFieldDelegate *delegate,
                                   const style::flatTextarea &st, const QString &placeholder,
                                   const QString &text)
    : TWidget(parent),
      _delegate(delegate),
      _field(new MessageField(this, delegate, st, placeholder, text)),
      _screenShot(new ImageButton(this, *App::screenShotIcon())),
      _screenShotNoApp(new ImageButton(this, *App::screenShotNoAppIcon())),
      _at(new ImageButton(this, *App::atBtnIcon())),
      _document(new ImageButton(this, *App::attachDocumentIcon())),
      _photo(new ImageButton(this, *App::attachPhotoIcon())),
      _videoCall(new ImageButton(this, *App::videoCallIcon())),
      _emoji(new ImageButton(this, *App::attachEmojiIcon())),
      _vote(new ImageButton(this, *App::attachGroupVoteIcon())),
      _review(new ImageButton(this, *App::attachGroupReviewIcon())),
      _send(new FlatButton(this, lang(lng_send_button), st::btnSend)),
      _separator(new PlainShadow(this, st::shadowLightColor)),
      _recordAnim(animFunc(this, &InputToolBarText::recordAnimStep)),
      _recordingAnim(animFunc(this, &InputToolBarText::recordingAnimStep)),
      _level(0),
      _overFraction(0.),
      _downFraction(0.),
      _cancelColor(st::recordCancel->color) {
    for (QWidget *w : {static_cast<QWidget *>(_field), static_cast<QWidget *>(_screenShot),
                       static_cast<QWidget *>(_screenShotNoApp), static_cast<QWidget *>(_at),
                       static_cast<QWidget *>(_document), static_cast<QWidget *>(_photo),
                       static_cast<QWidget *>(_videoCall), static_cast<QWidget *>(_emoji),
                       static_cast<QWidget *>(_vote), static_cast<QWidget *>(_review),
                       static_cast<QWidget *>(_send), static_cast<QWidget *>(_separator)}) {
        w->hide();
    }
    _field->raise();
    // Named as the title bar names its buttons: the tests that drive the program find these
    // picture buttons by name.
    _vote->setObjectName(QStringLiteral("vote"));
    _review->setObjectName(QStringLiteral("review"));
    _document->setObjectName(QStringLiteral("document"));
    _emoji->setObjectName(QStringLiteral("emoji"));

    connect(_field, &FlatTextarea::submitted, this, &InputToolBarText::onFieldSend);
    connect(_field, &FlatTextarea::cancelled, this, &InputToolBarText::onFieldCancel);
    connect(_field, &FlatTextarea::tabbed, this, &InputToolBarText::onFieldTabbed);
    connect(_field, &MessageField::focused, this, &InputToolBarText::onFieldFocused);
    connect(_field, &FlatTextarea::spacedReturnedPasted, this,
            &InputToolBarText::onFieldSpacedReturnedPasted);
    connect(_field, &FlatTextarea::linksChanged, this, &InputToolBarText::onFieldLinksChanged);
    connect(_field, &FlatTextarea::resized, this, &InputToolBarText::onFieldResize);
    connect(_field, &FlatTextarea::changed, this, &InputToolBarText::onFieldTextChange);
    connect(_field->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &InputToolBarText::onFieldVSrolled);
    connect(_field, &QTextEdit::cursorPositionChanged, this,
            &InputToolBarText::onFieldCursorChanged);
    connect(_field, &QTextEdit::textChanged, this, &InputToolBarText::onFieldContentChanged);

    connect(_document, &Button::clicked, this, &InputToolBarText::onDocumentClick);
    connect(_photo, &Button::clicked, this, &InputToolBarText::onPhotoClick);
    connect(_screenShot, &Button::clicked, this, &InputToolBarText::onScreenShotClick);
    connect(_screenShotNoApp, &Button::clicked, this, &InputToolBarText::onScreenShotClick);
    connect(_at, &Button::clicked, this, &InputToolBarText::onAtClick);
    connect(_videoCall, &Button::clicked, this, &InputToolBarText::onVideoCallClick);
    connect(_vote, &Button::clicked, this, &InputToolBarText::onGroupVoteClick);
    connect(_review, &Button::clicked, this, &InputToolBarText::onGroupReviewClick);
    connect(_send, &Button::clicked, this, &InputToolBarText::onSendClick);

    if (ComposerRecorder *rec = recorder()) {
        // The recorder lives on its own thread: its reports come queued, also when it emits
        // on this one.
        connect(rec, &ComposerRecorder::onError, this, &InputToolBarText::onRecordError,
                Qt::QueuedConnection);
        connect(rec, &ComposerRecorder::onUpdate, this, &InputToolBarText::onRecordUpdate,
                Qt::QueuedConnection);
        connect(rec, &ComposerRecorder::onDone, this, &InputToolBarText::onRecordDone,
                Qt::QueuedConnection);
    }
    if (QCoreApplication::instance() && cHasAudioCapture()) {
        QCoreApplication::instance()->installEventFilter(this);
        _filterInstalled = true;
    }
}

InputToolBarText::~InputToolBarText() {
    if (_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

QWidget *InputToolBarText::control(Control which) const {
    switch (which) {
    case Control::ScreenShot: return _screenShot;
    case Control::ScreenShotNoApp: return _screenShotNoApp;
    case Control::At: return _at;
    case Control::Document: return _document;
    case Control::Photo: return _photo;
    case Control::VideoCall: return _videoCall;
    case Control::Emoji: return _emoji;
    case Control::Vote: return _vote;
    case Control::Review: return _review;
    case Control::Send: return _send;
    case Control::Separator: return _separator;
    }
    return nullptr;
}

void InputToolBarText::installFieldEventFilter(QObject *filter) {
    _field->installEventFilter(filter);
}

void InputToolBarText::installAttachEventFilter(QObject *filter) {
    _document->installEventFilter(filter);
    _photo->installEventFilter(filter);
}

void InputToolBarText::installEmojiEventFilter(QObject *filter) {
    _emoji->installEventFilter(filter);
}

void InputToolBarText::installScreenShotEventFilter(QObject *filter) {
    _screenShot->installEventFilter(filter);
    _screenShotNoApp->installEventFilter(filter);
}

int InputToolBarText::screenShotBtnX() const { return _screenShot->x(); }

int InputToolBarText::actionButtonOffset() const { return _separator->y(); }

void InputToolBarText::setFieldFocus() {
    if (isHidden()) return;
    _field->setFocus();
}

void InputToolBarText::setFieldText(const QString &text) {
    if (_voiceOnly) return;
    _field->setTextFast(text);
}

QString InputToolBarText::getFieldLastText() const { return _field->getLastText(); }

QTextCursor InputToolBarText::fieldTextCursor() const { return _field->textCursor(); }

void InputToolBarText::setFieldTextCursor(const QTextCursor &cursor) {
    _field->setTextCursor(cursor);
}

void InputToolBarText::fieldMentionHashtagOrBotCommandInsert(QString str, QString jid) {
    _field->onMentionHashtagOrBotCommandInsert(str, jid);
}

void InputToolBarText::fieldGetMentionHashtagOrBotCommandInsert(QString &start) const {
    _field->getMentionHashtagBotCommandStart(start);
}

bool InputToolBarText::fieldHasSendText() const { return _field->hasSendText(); }

int InputToolBarText::fieldVSBarValue() const {
    QScrollBar *bar = _field->verticalScrollBar();
    return bar ? bar->value() : -1;
}

void InputToolBarText::fieldVSBarScrollTo(int value) {
    if (QScrollBar *bar = _field->verticalScrollBar()) bar->setValue(value);
}

void InputToolBarText::setFieldAcceptDrops(bool accept) { _field->setAcceptDrops(accept); }

QStringList InputToolBarText::fieldLinksList() const { return _field->linksList(); }

void InputToolBarText::fieldParseLinks() { _field->parseLinks(); }

QChar InputToolBarText::fieldCharacterAt(int pos) const {
    return _field->document()->characterAt(pos);
}

QStringList InputToolBarText::atList() const { return _field->getATList(); }

void InputToolBarText::setAtList(const QStringList &list) { _field->setAT(list); }

void InputToolBarText::clearAt() { _field->clearAT(); }

void InputToolBarText::removeAt(int index) { _field->removeAT(index); }

void InputToolBarText::setSendBtnVisible(bool visible) { _send->setVisible(visible); }

bool InputToolBarText::isSendBtnHidden() const { return _send->isHidden(); }

void InputToolBarText::onEmojiInsert(EmojiPtr emoji) {
    if (isHidden()) return;
    _field->onEmojiInsert(emoji);
}

// Layout

void InputToolBarText::resizeEvent(QResizeEvent *) { afterResize(); }

void InputToolBarText::afterResize() {
    onFieldResize();
    _separator->resize(width(), int(st::lineWidth));
    _separator->moveToLeft(0, _field->y() - int(st::sendPadding));
    // The composer takes the height of the page it shows (its width is its own: a page
    // still at the stack's first size must not narrow it); a hidden page leaves it alone.
    QWidget *pages = parentWidget();
    auto *stack = qobject_cast<QStackedWidget *>(pages);
    if (stack && stack->currentWidget() == this && stack->parentWidget()) {
        stack->parentWidget()->resize(stack->parentWidget()->width(), height());
    }
}

void InputToolBarText::onFieldResize() {
    const int h = _field->height() + int(2 * st::sendPadding) + int(st::inputToolButtonHeight);
    if (height() != h) {
        resize(width(), h);
        // A hidden bar gets its resize event only when shown: lay out now.
        if (testAttribute(Qt::WA_PendingResizeEvent)) afterResize();
        return;
    }
    layoutControls();
}

void InputToolBarText::layoutControls() {
    const int skip = int(st::inputToolButtonSkip);
    _send->move(width() - _send->width(), height() - _send->height());
    _field->resize(_send->x() - skip, _field->height());
    _field->move(skip, height() - int(st::sendPadding) - _field->height());

    const int y0 = (int(st::inputToolButtonHeight) - _screenShot->height()) / 2;
    int x = skip;
    _screenShot->move(x, y0);
    _screenShotNoApp->move(x, y0);
    x += _screenShot->width() + skip;
    if (!_at->isHidden()) {
        _at->move(x, y0);
        x += _at->width() + skip;
    } else {
        _at->move(_screenShotNoApp->x(), y0);
    }
    if (!cNoFile()) {
        _document->move(x, y0);
        _photo->move(x, y0);
        x += _document->width() + skip;
    }
    _emoji->move(x, y0);
    x += _emoji->width() + skip;
    if (!_videoCall->isHidden()) {
        _videoCall->move(x, y0);
        x += _videoCall->width() + skip;
    } else {
        _videoCall->move(_emoji->x(), y0);
    }
    if (!_vote->isHidden()) {
        _vote->move(x, y0);
        x += _vote->width() + skip;
    }
    if (!_review->isHidden()) {
        _review->move(x, y0);
        x += _review->width() + skip;
    }
    _delegate->onFieldResize();
}

// Which controls show

void InputToolBarText::hideTools() {
    for (QWidget *w : {static_cast<QWidget *>(_field), static_cast<QWidget *>(_emoji),
                       static_cast<QWidget *>(_videoCall), static_cast<QWidget *>(_document),
                       static_cast<QWidget *>(_photo), static_cast<QWidget *>(_at),
                       static_cast<QWidget *>(_screenShot),
                       static_cast<QWidget *>(_screenShotNoApp), static_cast<QWidget *>(_vote),
                       static_cast<QWidget *>(_review), static_cast<QWidget *>(_separator)}) {
        w->hide();
    }
}

void InputToolBarText::showTools() {
    _field->show();
    _emoji->show();
    _videoCall->setVisible(_delegate->canShowVideoCallBtn());
    if (cNoFile()) {
        _document->hide();
        _photo->hide();
    } else if (cDefaultAttach() == dbidaPhoto) {
        _photo->show();
        _document->hide();
    } else {
        _document->show();
        _photo->hide();
    }
    _field->setPlaceholder(lang(lng_message_ph));
    _at->setVisible(_delegate->canShowAtBtn());
    const bool group = _delegate->canShowGroupFeatureBtn();
    _vote->setVisible(group);
    _review->setVisible(group);
    const bool noApp = cScreenShotType() != dbisstCaptureNow;
    _screenShotNoApp->setVisible(noApp);
    _screenShot->setVisible(!noApp);
    _separator->show();
}

void InputToolBarText::updateRecordStatus() {
    if (!cHasAudioCapture() || _field->hasSendText()) {
        _send->show();
        setMouseTracking(false);
        _recordAnim.stop();
        _overRecord = _inside = false;
        _overFraction = anim::fvalue(0.);
    } else {
        _send->hide();
        setMouseTracking(true);
        evaluatePointerAtCursor();
    }
    if (!_voiceOnly) {
        if (_recording) {
            hideTools();
        } else {
            showTools();
        }
    }
    onFieldResize();
}

void InputToolBarText::updateVoiceOnlyStatus(bool on) {
    _voiceOnly = on;
    if (on) {
        _field->setTextFast(QString());
        hideTools();
    } else {
        showTools();
    }
    onFieldResize();
    update();
}

// Clicks

void InputToolBarText::onDocumentClick() {
    if (cNoFile()) return;
    _photo->clearState();
    _photo->hide();
    _document->show();
    _delegate->onDocumentBtnClick();
}

void InputToolBarText::onPhotoClick() {
    if (cNoFile()) return;
    _document->clearState();
    _document->hide();
    _photo->show();
    _delegate->onPhotoBtnClick();
}

void InputToolBarText::onScreenShotClick() {
    if (cScreenShotType() != dbisstCaptureNow) {
        _screenShot->clearState();
        _screenShot->hide();
        _screenShotNoApp->show();
    } else {
        _screenShot->show();
        _screenShotNoApp->clearState();
        _screenShotNoApp->hide();
    }
    _delegate->onScreenShotBtnClick();
}

void InputToolBarText::onAtClick() { _delegate->onAtBtnClick(); }
void InputToolBarText::onVideoCallClick() { _delegate->onVideoCallBtnClick(); }
void InputToolBarText::onGroupVoteClick() { _delegate->onGroupVoteBtnClick(); }
void InputToolBarText::onGroupReviewClick() { _delegate->onGroupReviewBtnClick(); }
void InputToolBarText::onSendClick() { _delegate->onSendBtnClick(); }

// Field signals

void InputToolBarText::onFieldSend(bool ctrlShiftEnter) { _delegate->onFieldSend(ctrlShiftEnter); }
void InputToolBarText::onFieldCancel() { _delegate->onFieldCancelled(); }
void InputToolBarText::onFieldTabbed() { _delegate->onFieldTabbed(); }
void InputToolBarText::onFieldFocused() { _delegate->onFieldFocused(); }
void InputToolBarText::onFieldSpacedReturnedPasted() { _delegate->onFieldSpacedReturnedPasted(); }
void InputToolBarText::onFieldLinksChanged() { _delegate->onFieldLinksChanged(); }
void InputToolBarText::onFieldVSrolled() { _delegate->onFieldVSrolled(); }
void InputToolBarText::onFieldCursorChanged() { _delegate->onFieldCursorChanged(); }
void InputToolBarText::onFieldContentChanged() { _delegate->onFieldContentChanged(); }

void InputToolBarText::onFieldTextChange() {
    if (!cHasAudioCapture()) {
        _send->show();
    } else if (!_field->hasSendText()) {
        _send->hide();
        setMouseTracking(true);
        evaluatePointerAtCursor();
    } else if (!_field->isHidden() && _send->isHidden()) {
        _send->show();
        setMouseTracking(false);
        _recordAnim.stop();
        _overRecord = _inside = false;
        _overFraction = anim::fvalue(0.);
        _downFraction = anim::fvalue(0.);
        _cancelColor = anim::cvalue(st::recordCancel->color);
    }
    _delegate->onFieldTextChange();
}

// Recording

QRect InputToolBarText::recordButtonRect() const {
    const int w = st::btnRecordAudio.pxWidth();
    const int x = _send->x() + (_send->width() - w) / 2 - int(st::inputToolButtonRecordSkip);
    return QRect(x, _send->y(), w, _send->height());
}

void InputToolBarText::evaluatePointerAtCursor() { evaluatePointer(mapFromGlobal(QCursor::pos())); }

void InputToolBarText::evaluatePointer(QPoint pos) {
    const bool over = _send->isHidden() && _send->geometry().contains(pos);
    const bool inside = pos.y() >= 0 && pos.y() < height() && pos.x() >= 0 && pos.x() < width();
    bool changed = false;
    if (over != _overRecord) {
        _overRecord = over;
        _overFraction.start(over ? 1. : 0.);
        _downFraction.restart();
        _cancelColor.restart();
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        changed = true;
    }
    if (_recording && inside != _inside) {
        _inside = inside;
        _overFraction.restart();
        _downFraction.start(inside ? 1. : 0.);
        _cancelColor.start(inside ? st::recordCancel->color : st::recordCancelActive->color);
        changed = true;
    }
    if (changed) _recordAnim.start();
}

bool InputToolBarText::recordAnimStep(double ms) {
    const double dt = anim::progress(ms, st::btnSend.duration);
    bool res = true;
    if (dt >= 1 || !_send->isHidden()) {
        _overFraction.finish();
        _downFraction.finish();
        _cancelColor.finish();
        res = false;
    } else {
        _overFraction.update(dt, anim::linear);
        _downFraction.update(dt, anim::linear);
        _cancelColor.update(dt, anim::linear);
    }
    update();
    return res;
}

bool InputToolBarText::recordingAnimStep(double ms) {
    const double dt = anim::progress(ms, kLevelDuration);
    bool res = true;
    if (dt >= 1) {
        _level.finish();
        res = false;
    } else {
        _level.update(dt, anim::linear);
    }
    update();
    return res;
}

void InputToolBarText::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !_overRecord || !cHasAudioCapture()) return;
    startRecording();
}

void InputToolBarText::mouseMoveEvent(QMouseEvent *e) { evaluatePointer(e->pos()); }

void InputToolBarText::mouseReleaseEvent(QMouseEvent *) {}

void InputToolBarText::leaveEvent(QEvent *) {
    if (hasMouseTracking()) evaluatePointerAtCursor();
}

void InputToolBarText::contextMenuEvent(QContextMenuEvent *) {}

void InputToolBarText::activateContent() {
    if (ComposerHost *host = Chat::composerHost()) host->activateContent();
}

void InputToolBarText::startRecording() {
    if (ComposerRecorder *rec = recorder()) rec->start();
    _inside = true;
    _recording = true;
    updateRecordStatus();
    activateContent();
    update();
    _downFraction.start(1.);
    _overFraction.restart();
    _recordAnim.start();
}

void InputToolBarText::stopRecording(bool send) {
    ComposerHost *host = Chat::composerHost();
    const QString chat = host ? host->openChatName() : QString();
    const bool needResult = send && !chat.isEmpty();
    if (ComposerRecorder *rec = recorder()) {
        if (needResult) _pendingChats.enqueue(chat);
        rec->stop(needResult);
    }
    _level = anim::ivalue(0);
    _recordingAnim.stop();
    _recording = false;
    _recordedSamples = 0;
    updateRecordStatus();
    activateContent();
    update();
    _downFraction.start(0.);
    _overFraction.restart();
    _cancelColor = anim::cvalue(st::recordCancel->color);
    _recordAnim.start();
}

bool InputToolBarText::eventFilter(QObject *obj, QEvent *e) {
    if (_recording && e->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(e);
        if (!_inside) {
            stopRecording(false);
        } else if (me->button() == Qt::LeftButton) {
            stopRecording(true);
        }
    }
    return TWidget::eventFilter(obj, e);
}

void InputToolBarText::onRecordError() {
    if (_recording) {
        stopRecording(false);
    } else if (!_pendingChats.isEmpty()) {
        // An error after the stop: the recording it was stopped for had already ended (its
        // start or its device failed), so no result follows for its chat. The results of
        // earlier recordings came before this report.
        _pendingChats.dequeue();
    }
}

void InputToolBarText::onRecordUpdate(qint16 level, qint32 samples) {
    if (!_recording) return;
    _level.start(level);
    _recordingAnim.start();
    _recordedSamples = samples;
    if (samples < 0 || samples >= kMaxSamples) stopRecording(samples > 0 && _inside);
    update();
}

void InputToolBarText::onRecordDone(QByteArray data, qint32 samples) {
    if (!_pendingChats.isEmpty()) {
        _delegate->onAudioRecordDoneFor(_pendingChats.dequeue(), data, samples);
    } else {
        _delegate->onAudioRecordDone(data, samples, QString());
    }
}

// Painting

int InputToolBarText::signalRadius() const {
    const double f = qMin(1., _level.current() * 3 * M_PI / kFullLevel);
    return int(std::lround(st::recordSignalMin + f * (st::recordSignalMax - st::recordSignalMin)));
}

int InputToolBarText::toolBoundLeft() const {
    return int(st::inputToolButtonSkip) + _emoji->width();
}

void InputToolBarText::paintEvent(QPaintEvent *) {
    Painter p(this);
    const bool recordShown = (_voiceOnly && !_recording) || _send->isHidden();
    if (!recordShown) return;

    const QRect button = recordButtonRect();
    if (_downFraction.current() < 1) {
        const double over = _overFraction.current();
        p.setOpacity((1 - over) * st::btnAttachEmoji.opacity +
                     over * st::btnAttachEmoji.overOpacity);
        p.drawPixmap(button.topLeft(), *App::attachRecordIcon());
    }
    if (_downFraction.current() > 0) {
        p.setOpacity(_downFraction.current());
        p.drawPixmap(button.topLeft(), *App::attachRecordingIcon());
    }
    p.setOpacity(1);

    const int baseline = int(st::recordTextTop) + (height() - st::recordFont->ascent) / 2;
    const int sendShift = (_send->width() - st::btnRecordAudio.pxWidth()) / 2;
    const int right = width() - _send->width();
    p.setFont(st::recordFont->qfont);
    if (_voiceOnly && !_recording) {
        const QString notice = lang(lng_chat_status_voice_only);
        const int left = toolBoundLeft() + sendShift;
        p.setPen(_cancelColor.current());
        p.drawText(left + (right - left - st::recordFont->width(notice)) / 2, baseline, notice);
        return;
    }
    if (_recording) paintRecording(p);
}

void InputToolBarText::paintRecording(Painter &p) {
    const int r = signalRadius(), d = 2 * r;
    p.setPen(Qt::NoPen);
    p.setBrush(st::recordSignalColor->brush);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawEllipse(int(st::inputToolButtonSkip) + (_emoji->width() - d) / 2, (height() - d) / 2, d,
                  d);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int baseline = int(st::recordTextTop) + (height() - st::recordFont->ascent) / 2;
    const QString duration = formatDurationText(_recordedSamples / kSampleRate);
    p.setFont(st::recordFont->qfont);
    p.setPen(st::black->pen);
    p.drawText(toolBoundLeft(), baseline, duration);

    const QString hint = lang(lng_record_cancel);
    const int left = toolBoundLeft() + st::recordFont->width(duration) +
                     (_send->width() - st::btnRecordAudio.pxWidth()) / 2;
    const int right = width() - _send->width();
    p.setPen(_cancelColor.current());
    p.drawText(left + (right - left - st::recordFont->width(hint)) / 2, baseline, hint);
}
