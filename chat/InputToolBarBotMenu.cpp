#include "chat/InputToolBarBotMenu.h"

#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpacerItem>
#include <QStackedWidget>

InputToolBarBotMenu::InputToolBarBotMenu(QWidget *, MessageFieldDelegate *)
    : TWidget(nullptr), _layout(new QHBoxLayout(this)) {
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
}

int InputToolBarBotMenu::mapIntToBotItemType(int type) {
    switch (type) {
    case 0: return 1;
    case 1: return 2;
    }
    return 0;
}

void InputToolBarBotMenu::addSpaceToLayout(QLayout *layout, Qt::Alignment alignment) {
    if (!layout) return;
    auto *separator = new PlainShadow(nullptr, st::shadowColor);
    separator->setMinimumSize(int(st::lineWidth), 0);
    separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(separator);
    layout->setAlignment(separator, alignment);
}

void InputToolBarBotMenu::setBotMenu(const QString &json) {
    if (json == _menuText) return;
    _menuText = json;

    while (QLayoutItem *item = _layout->takeAt(0)) {
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    _items.clear();

    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        auto item = QSharedPointer<BotMenuItem>::create();
        item->name = object.value(QStringLiteral("name")).toString();
        item->content = object.value(QStringLiteral("content")).toString();
        const QJsonValue type = object.value(QStringLiteral("type"));
        item->kind = mapIntToBotItemType(type.isDouble() ? type.toInt() : 0);
        if (item->kind == 0) continue;

        _items.append(item);
        auto *button = new FlatButton(this, item->name, st::inputToolMenuItemBtn);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        _layout->addWidget(button);
        button->update();
        addSpaceToLayout(_layout, Qt::Alignment());
        // Every button is followed by its separator: a button's layout index halved is its
        // item.
        Q_ASSERT(_layout->indexOf(button) == 2 * (_items.size() - 1));
        connect(button, &Button::clicked, this, &InputToolBarBotMenu::onClickedBtn);
    }
    if (array.isEmpty()) addSpaceToLayout(_layout, Qt::AlignRight);
    _layout->addSpacerItem(new QSpacerItem(int(st::inputToolMenuSwitchWidthLeft),
                                           int(st::inputToolMenuHeight), QSizePolicy::Fixed,
                                           QSizePolicy::Fixed));
    _layout->setEnabled(true);
    _layout->update();
    emit menuItemChanged();
}

void InputToolBarBotMenu::updateSize() { resize(width(), int(st::inputToolMenuHeight)); }

void InputToolBarBotMenu::onClickedBtn() {
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button) return;
    const int index = _layout->indexOf(button);
    if (index < 0) return;
    const int itemIndex = index / 2;
    if (itemIndex >= _items.size()) return;
    const BotMenuItem &item = *_items.at(itemIndex);
    if (item.kind == 1) {
        emit clickURL(item.content);
    } else if (item.kind == 2) {
        emit clickText(item.content);
    }
}

void InputToolBarBotMenu::resizeEvent(QResizeEvent *) {
    if (height() != int(st::inputToolMenuHeight)) updateSize();
    // The composer takes the height of the page it shows (its width is its own: a page
    // still at the stack's first size must not narrow it); a hidden page leaves it alone.
    auto *pages = qobject_cast<QStackedWidget *>(parentWidget());
    if (pages && pages->currentWidget() == this && pages->parentWidget()) {
        pages->parentWidget()->resize(pages->parentWidget()->width(), height());
    }
}
