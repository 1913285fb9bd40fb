#pragma once

// The key and IV of the legacy AES-256-CBC format. They are installation configuration,
// not code: the values must be those with which existing legacy data was written. The
// program only reads old messages and files with them, and keeps the saved-accounts
// file in that format. Readable and writable from any thread.

#include <QByteArray>

namespace Orvo {

// 32 bytes. The built-in default is the value shipped with the program.
QByteArray cLegacyKey();
// Sets the key; anything but 32 bytes is refused (false, value unchanged).
bool cSetLegacyKey(const QByteArray &key);

// 16 bytes, likewise.
QByteArray cLegacyIV();
bool cSetLegacyIV(const QByteArray &iv);

// Back to the built-in defaults.
void resetLegacySettings();

} // namespace Orvo
