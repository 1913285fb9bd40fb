#pragma once

// The key of a request that expects an answer: a fresh random UUID as 32 lower-case
// hexadecimal digits. The main program copies it into its answer, and where the helper
// remembers a key only the answer with the newest one is applied.

#include <QString>

QString newRequestKey();
