#pragma once

// The environment every database of the program opens with: leveldb's own, except that a
// table file is read with pread(2) instead of being mapped into memory. Mapped tables stay
// resident once read, so an account database of 10,000 contacts (their key bundles, ≈94 MB)
// counted whole in the program's memory after its first full read; read this way the blocks
// go through the database's bounded block cache and the system's file cache instead. The
// files on disk are the same either way.

namespace leveldb {
class Env;
}

namespace Local {

// Process-wide, never deleted (leveldb's default environment, which it wraps, is not either).
leveldb::Env *unmappedLevelDbEnv();

} // namespace Local
