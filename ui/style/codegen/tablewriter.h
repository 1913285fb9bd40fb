#pragma once

// Writes the style table's source from the checked entries: style_auto.h declares the st::
// references and the metadata list; style_auto.cpp defines the unit-local objects at their
// 100 % values, style::startManager (scale-dependent values, then colours, then fonts),
// style::stopManager and the metadata.

#include "ui/style/codegen/tablefile.h"

#include <QByteArray>

namespace codegen {

struct TableSource {
    QByteArray header;
    QByteArray source;
};

// sourceName: the data file's name, for the banner of both files.
TableSource writeTable(const QVector<Entry> &entries, const QString &sourceName);

} // namespace codegen
