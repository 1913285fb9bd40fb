#pragma once

// The composer as the chat screen sees it: the text bar (InputToolBarText) or, in a chat with
// a bot that has a menu, the bot menu page, with a small switch between them. Every operation
// of the text bar is offered here under the same name.
//
// User-interface thread only.

#include "app/DraftCursor.h"
#include "chat/InputToolBarBotMenu.h"
#include "chat/InputToolBarText.h"

class ImageButton;
class QStackedWidget;

class InputToolBar : public TWidget, public App::DraftCursorField {
    Q_OBJECT

public:
    InputToolBar(QWidget *parent, MessageFieldDelegate *delegate, const style::flatTextarea &st,
                 const QString &placeholder = QString(), const QString &text = QString());

    void setBotMenu(const QString &json) { _botMenu->setBotMenu(json); }

    void installFieldEventFilter(QObject *f) { _text->installFieldEventFilter(f); }
    void installAttachEventFilter(QObject *f) { _text->installAttachEventFilter(f); }
    void installEmojiEventFilter(QObject *f) { _text->installEmojiEventFilter(f); }
    void installScreenShotEventFilter(QObject *f) { _text->installScreenShotEventFilter(f); }
    int screenShotBtnX() const { return _text->screenShotBtnX(); }
    int actionButtonOffset() const { return _text->actionButtonOffset(); }
    void setFieldFocus() { _text->setFieldFocus(); }
    void setFieldText(const QString &text) { _text->setFieldText(text); }
    QString getFieldLastText() const { return _text->getFieldLastText(); }
    QTextCursor fieldTextCursor() const override { return _text->fieldTextCursor(); }
    void setFieldTextCursor(const QTextCursor &c) override { _text->setFieldTextCursor(c); }
    void fieldMentionHashtagOrBotCommandInsert(QString str, QString jid) {
        _text->fieldMentionHashtagOrBotCommandInsert(str, jid);
    }
    void fieldGetMentionHashtagOrBotCommandInsert(QString &start) const {
        _text->fieldGetMentionHashtagOrBotCommandInsert(start);
    }
    bool fieldHasSendText() const { return _text->fieldHasSendText(); }
    int fieldVSBarValue() const override { return _text->fieldVSBarValue(); }
    void fieldVSBarScrollTo(int value) override { _text->fieldVSBarScrollTo(value); }
    void setFieldAcceptDrops(bool accept) { _text->setFieldAcceptDrops(accept); }
    QStringList fieldLinksList() const { return _text->fieldLinksList(); }
    void fieldParseLinks() { _text->fieldParseLinks(); }
    QChar fieldCharacterAt(int pos) const { return _text->fieldCharacterAt(pos); }
    void setSendBtnVisible(bool visible) { _text->setSendBtnVisible(visible); }
    bool isSendBtnHidden() const { return _text->isSendBtnHidden(); }
    QStringList atList() const { return _text->atList(); }
    void setAtList(const QStringList &list) { _text->setAtList(list); }
    void clearAt() { _text->clearAt(); }
    void removeAt(int index) { _text->removeAt(index); }
    bool voiceOnlyMode() const { return _text->voiceOnlyMode(); }
    bool isRecording() const { return _text->isRecording(); }
    void updateVoiceOnlyStatus(bool on) { _text->updateVoiceOnlyStatus(on); }
    void updateRecordStatus() { _text->updateRecordStatus(); }
    void onDocumentClick() { _text->onDocumentClick(); }
    void onPhotoClick() { _text->onPhotoClick(); }
    void onScreenShotClick() { _text->onScreenShotClick(); }

    // The pages and the switch, for tests.
    InputToolBarText *textBar() const { return _text; }
    InputToolBarBotMenu *botMenu() const { return _botMenu; }
    ImageButton *switchButton() const { return _switch; }
    bool menuShown() const;

signals:
    void emojiSelected(EmojiPtr emoji);

public slots:
    void onSwitch();
    void onMenuBarItemChanged();
    void onClickURL(QString url);
    void onClickText(QString text);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    MessageFieldDelegate *_delegate;
    QStackedWidget *_pages;
    InputToolBarText *_text;
    InputToolBarBotMenu *_botMenu;
    ImageButton *_switch;
};
