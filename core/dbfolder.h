#pragma once

// Whether a folder holds the files of a leveldb database: the pointer to its manifest
// ("CURRENT"), a manifest, tables or logs of writes; leveldb's own text log ("LOG",
// "LOG.old") and its lock do not count. A database is opened with create-if-missing only
// where this is false: where files of a database lie but "CURRENT" is gone, leveldb would
// start an empty database over them and delete the tables that hold every record.

#include <QString>

namespace LevelDbFolder {

bool holdsDatabase(const QString &folder);

} // namespace LevelDbFolder
