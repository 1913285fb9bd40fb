#pragma once

// The placeholder default avatars and coloured default photos of peers, written beside the
// icons and listed under ":/ava/art/": the user (man, woman), group, channel and bot avatars
// at 150 x 150, and the eight user, four group and four channel photos at 120 x 120 in the
// two tones of their palette.

#include <QDir>
#include <QStringList>

// Writes the pictures into the folder `ava` under `dir`; their file names (relative to that
// folder) go to `files`. False, with a line on stderr, when one could not be written.
bool writeAvatars(const QDir &dir, QStringList *files);
