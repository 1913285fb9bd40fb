#pragma once

// The bot menu page of the composer: one button per item of the bot's menu, each followed by
// a one-line rule, and at the right the strip where the composer's switch button sits. The
// menu arrives as JSON text, an array of objects with "name", "content" and "type" (0 a
// link, 1 a text to send; other types are skipped).

#include "ui/widgets/twidget.h"

#include <QList>
#include <QSharedPointer>

class MessageFieldDelegate;
class QHBoxLayout;
class QLayout;

class InputToolBarBotMenu : public TWidget {
    Q_OBJECT

public:
    struct BotMenuItem {
        QString name;
        QString content;
        int kind = 2; // 0 none, 1 link, 2 text
    };

    // Keeps neither argument: the menu becomes a child of the composer's pages and reports
    // through its signals.
    InputToolBarBotMenu(QWidget *parent, MessageFieldDelegate *delegate);

    void setBotMenu(const QString &json);
    bool hasBotMenu() const { return !_items.isEmpty(); }
    void updateSize();
    const QList<QSharedPointer<BotMenuItem>> &items() const { return _items; }

    static int mapIntToBotItemType(int type);
    static void addSpaceToLayout(QLayout *layout, Qt::Alignment alignment);

signals:
    void menuItemChanged();
    void clickURL(QString url);
    void clickText(QString text);

public slots:
    void onClickedBtn();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QHBoxLayout *_layout;
    QList<QSharedPointer<BotMenuItem>> _items;
    QString _menuText;
};
