#pragma once

// The body of a desktop notification of a history item: whole up to 255 characters, else its
// first 255 followed by "..". A cut never splits a surrogate pair: it falls one character
// earlier instead.

#include <QString>

QString notificationShortened(const QString &text);
