#pragma once

// Small helpers for naming the files the client writes into its folders.

#include <QString>

namespace App {

// The MD5 of the text's local 8-bit bytes as 32 lower-case hexadecimal digits.
QString toMD5(const QString &text);

// A name not yet taken in the folder: the name itself, else the name followed by " (2)",
// " (3)" and so on, the first that does not exist. The name unchanged when the folder does
// not exist. Only a check: a writer that must not share a name still creates it exclusively.
QString correctNewFilename(const QString &folder, const QString &name);

} // namespace App
