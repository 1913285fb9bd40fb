#pragma once

// What a drag out of the message list carries, decided from where the press was: on the
// selection its text (and, for whole messages in the wide layout, the forward marker of the
// selection); on a link its text; with no text, the pressed media link or contact card, or
// the pressed time stamp, as the forward marker of the pressed message, a downloaded
// document's file added as a local URL. Anything else starts no drag. The drag itself and
// the refresh after it are the list's (HistoryInnerBase_drag.cpp).
//
// User-interface thread only.

#include <QString>

#include <functional>

class QDrag;
class QMimeData;

namespace HistoryDrag {

struct Press {
    // The press was on the selection; the selection holds whole messages; the wide layout.
    bool onSelection = false;
    bool wholeItems = false;
    bool wideMode = false;
    // The selection's text (on the selection) or the pressed link's text; empty for none.
    QString text;
    // The kind of the pressed link when its item still exists: "PhotoLink", "VideoOpenLink",
    // "AudioOpenLink", "DocumentOpenLink", "PeerLink" (only over a contact card), or empty.
    QString linkKind;
    // The press was on a message's time stamp.
    bool onTime = false;
    // For a document link: its downloaded file, or empty.
    QString documentPath;
};

// The drag's data, or null when nothing is dragged. The caller owns it (a drag takes it).
QMimeData *dragData(const Press &press);

// Runs a drag (copy only) and returns when it ended; the drag is the toolkit's afterwards.
// The tests put their own in place; the setter returns the one it replaces (null: the
// toolkit's exec).
using DragRunner = std::function<void(QDrag *drag)>;
DragRunner setDragRunner(DragRunner runner);
void runDrag(QDrag *drag);

} // namespace HistoryDrag
