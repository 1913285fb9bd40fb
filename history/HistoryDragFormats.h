#pragma once

// The program's own formats of a drag that leaves the message list. Each carries the single
// byte "1"; its presence is the message:
// - kDragForwardSelected: the selected messages (a drag started on a whole-message selection
//   in the wide layout);
// - kDragForwardPressedLink: the message whose photo, video, audio or document link, or
//   contact card, was pressed;
// - kDragForwardPressed: the message whose time stamp was pressed;
// - kMoveToOrvoCloud: the selected entries of the personal cloud folder, dragged from the
//   shared-files list onto a category of its column, which files them there.
// The chat list and the main content forward the messages a drop names; every reader in the
// program uses these constants.

namespace HistoryDrag {

inline constexpr char kForwardSelected[] = "application/x-tessaly-forward-selected";
inline constexpr char kForwardPressedLink[] = "application/x-tessaly-forward-pressed-link";
inline constexpr char kForwardPressed[] = "application/x-tessaly-forward-pressed";
inline constexpr char kMoveToOrvoCloud[] = "application/x-tessaly-move-to-orvocloud";
// The data each format carries.
inline constexpr char kMarker[] = "1";

} // namespace HistoryDrag
