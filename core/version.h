#pragma once

// The program's version: the text sent as the client version at sign-in and written into
// new databases, and the number written into local container files.

inline constexpr char AppVersionStr[] = "2.2.18";
inline constexpr int AppVersion = 20218;
