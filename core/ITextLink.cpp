#include "core/ITextLink.h"

const QString &ITextLink::text() const {
    static const QString empty;
    return empty;
}

const QString &ITextLink::readable() const {
    static const QString empty;
    return empty;
}
