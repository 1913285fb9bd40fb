#include "main/dialogs/dialogrow.h"

#include "history/History.h"
#include "history/HistoryItem.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

namespace {

// A band of the row's fill with the peer's name: enough to tell rows and highlights apart
// until the full row painting is there.
void paintBand(Painter &p, int width, bool active, bool selected, bool onlyBackground,
               const QString &name) {
    const int h = int(st::dlgHeight);
    const style::Color &bg = active ? st::dlgActiveBG : selected ? st::dlgHoverBG : st::dlgBG;
    p.fillRect(0, 0, width, h, bg->brush);
    if (onlyBackground) return;
    p.setFont(st::dlgFont);
    p.setPen(st::dlgNameColor);
    const int left = int(st::dlgPaddingHor);
    p.drawTextLeft(left, (h - st::dlgFont->height) / 2, width,
                   st::dlgFont->elided(name, qMax(0, width - 2 * left)));
}

} // namespace

void DialogRow::paint(Painter &p, int width, bool active, bool selected,
                      bool onlyBackground) const {
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    const QString name = peer ? peer->displayName() : history ? history->peerName() : QString();
    paintBand(p, width, active, selected, onlyBackground, name);
}

FakeDialogRow::FakeDialogRow(HistoryItem *item) : item(item), cache(int(st::dlgRichMinWidth)) {}

void FakeDialogRow::paint(Painter &p, int width, bool active, bool selected,
                          bool onlyBackground) const {
    History *history = item ? item->history() : nullptr;
    paintBand(p, width, active, selected, onlyBackground,
              history ? history->peerName() : QString());
}
