#pragma once

#include <QString>

// Helpers that many tests share. Each test area adds what it needs in a file of its own here.
namespace TestSupport {

// The checkout's root and the build tree (set by CTest for every test).
QString sourceDir();
QString binaryDir();

// The folder of a test's fixture files: tests/<relative>/ under the checkout.
QString fixturePath(const QString &relative);

// Reads a fixture file whole; an empty array when it is missing.
QByteArray readFixture(const QString &relative);

} // namespace TestSupport
