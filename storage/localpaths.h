#pragma once

// Where local storage keeps its files, and how files and database folders are named.
//
// The application folder is the working directory's "zdata/"; the user folder lies in it,
// named from the MD5 of cDataFile(). Both are empty until local storage sets them: the
// settings file sets the application folder when it is read, the account map the user
// folder. Every file function of storage/localfile.h checks the folder its options need.

#include "core/types.h"

#include <QString>

namespace Local {

// Options passed with every local file name.
enum FileOptions {
    FileOption_User = 0x01, // in the user folder; without it, in the application folder
    FileOption_Safe = 0x02, // two alternating copies, name + "0" and name + "1"
};

// The 16-character name of a 64-bit value: its hexadecimal digits from the least
// significant nibble to the most significant, upper case ("0"-"9", "A"-"F"). The file key
// 0x0123456789ABCDEF is named "FEDCBA9876543210".
QString toFilePart(uint64 value);

// The first 8 bytes of MD5(data), read as a little-endian 64-bit number.
uint64 md5Prefix64(const QByteArray &data);

// The working directory followed by "zdata/".
QString dataFolderPath();

// The application folder: created with its missing parents. Storage then counts as working
// for files without the user option. An empty path stops it (and the user folder).
// False when the folder cannot be created (storage then stays stopped).
[[nodiscard]] bool setBasePath(const QString &path);
QString basePath();

// The name of the user folder: toFilePart of md5Prefix64 of cDataFile() ("D877F783D5D3EF8C").
QString userFolderName();

// Creates the user folder (basePath() + userFolderName() + "/") readable by the owner
// alone (it holds the stored login) and makes files with the user option work. False
// while the application folder is not set, or when the folder cannot be created.
[[nodiscard]] bool openUserFolder();
// Stops the user folder (logout): files with the user option fail again.
void closeUserFolder();

// The user folder, ending in "/", or empty before openUserFolder().
QString userBasePath();
// The current account's folder of local files; the same as userBasePath().
QString userPath();

// Whether the folder for the options is set.
bool working(int options);
// The folder for the options, ending in "/", or empty when it is not set.
QString folderFor(int options);

// Removes a folder with its contents without following symbolic links: a link (to a folder
// or not) is removed itself and its target stays. True when nothing is left at path.
bool removeFolder(const QString &path);

} // namespace Local
