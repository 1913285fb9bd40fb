#pragma once

// The name of the browser helper's local socket. Both programs compute it from the helper's
// executable folder, so a helper finds the server of the program that ships it.

#include <QString>

// The helper's executable folder for the main program's executable folder: the helper bundle
// inside the main bundle, made absolute and cleaned textually (links are not resolved).
QString webHelperFolderOf(const QString &mainExecutableFolder);

// prefix + the MD5 (32 lower-case hex digits) of the helper folder's local 8-bit bytes +
// "-ChannelWebBroswerProcess-" + guid.
QString webHelperSocketName(const QString &prefix, const QString &helperFolder,
                            const QString &guid);
