#pragma once

// The pictures of peers without a photo of their own: the default avatars of a user (0 male,
// 1 female), a group, a channel and a bot; three families of two-tone coloured photos (eight
// for users, four for groups, four for channels); and the eight peer colours of the style
// table. Each image table is decoded whole on its function's first call (thread-safe) and
// shared for the run through the image cache; the handles own nothing. An index outside a
// table answers the table's first entry.
//
// The pictures are resources under ":/ava/art/".

#include "ui/images/images.h"
#include "ui/style/style_core.h"

ImagePtr userDefAvatar(int index);
ImagePtr groupDefAvatar();
ImagePtr channelDefAvatar();
ImagePtr botDefAvatar();
ImagePtr userDefPhoto(int index);    // 0 to 7
ImagePtr chatDefPhoto(int index);    // 0 to 3
ImagePtr channelDefPhoto(int index); // 0 to 3

// st::color1 to st::color8 for 0 to 7: a copy sharing the style table's colour, read at the
// call, so it is never an empty copy taken before the table was filled.
style::Color peerColor(int index);
