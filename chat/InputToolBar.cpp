#include "chat/InputToolBar.h"

#include "app/AppResources.h"
#include "chat/MessageFieldDelegate.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QLayout>
#include <QStackedWidget>

InputToolBar::InputToolBar(QWidget *parent, MessageFieldDelegate *delegate,
                           const style::flatTextarea &st, const QString &placeholder,
                           const QString &text)
    : TWidget(parent),
      _delegate(delegate),
      _pages(new QStackedWidget(this)),
      _text(new InputToolBarText(_pages, delegate, st, placeholder, text)),
      _botMenu(new InputToolBarBotMenu(_pages, delegate)),
      _switch(new ImageButton(this, *App::inputSwitchIcon())) {
    _pages->move(0, 0);
    _pages->addWidget(_text);
    _pages->addWidget(_botMenu);
    _pages->setCurrentIndex(0);
    _switch->raise();
    _switch->hide();

    connect(_switch, &Button::clicked, this, &InputToolBar::onSwitch);
    connect(_botMenu, &InputToolBarBotMenu::menuItemChanged, this,
            &InputToolBar::onMenuBarItemChanged);
    connect(_botMenu, &InputToolBarBotMenu::clickURL, this, &InputToolBar::onClickURL);
    connect(_botMenu, &InputToolBarBotMenu::clickText, this, &InputToolBar::onClickText);
    connect(this, &InputToolBar::emojiSelected, _text, &InputToolBarText::onEmojiInsert);
}

bool InputToolBar::menuShown() const { return _pages->currentWidget() == _botMenu; }

void InputToolBar::onSwitch() {
    if (_pages->currentWidget() == _text) {
        _botMenu->updateSize();
        _pages->setCurrentWidget(_botMenu);
        resize(width(), _botMenu->height());
        _botMenu->layout()->update();
    } else {
        _pages->setCurrentWidget(_text);
        _text->onFieldResize();
        resize(width(), _text->height());
    }
}

void InputToolBar::onMenuBarItemChanged() {
    if (_botMenu->hasBotMenu()) {
        _switch->show();
    } else {
        _switch->hide();
        if (menuShown()) onSwitch();
    }
}

void InputToolBar::onClickURL(QString url) { _delegate->onClickURL(url.trimmed()); }

void InputToolBar::onClickText(QString text) { _delegate->onClickText(text); }

void InputToolBar::resizeEvent(QResizeEvent *) {
    _botMenu->resize(width(), _botMenu->height());
    _pages->resize(size());
    const int x = width() - (int(st::inputToolMenuSwitchWidthLeft) + _switch->width()) / 2;
    const int strip = menuShown() ? int(st::inputToolMenuHeight) : int(st::inputToolButtonHeight);
    _switch->move(x, (strip - _switch->height()) / 2);
    _delegate->onFieldResize();
}
