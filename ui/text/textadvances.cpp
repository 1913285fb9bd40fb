#include "ui/text/textadvances.h"

#include <private/qtextengine_p.h>

std::vector<qreal> textAdvances(const QFont &font, const QString &text) {
    const int length = text.size();
    std::vector<qreal> result(size_t(length) + 1, 0.);
    if (!length) {
        return result;
    }
    QStackTextEngine engine(text, font);
    engine.itemize();
    QFixed sum = 0;
    int done = 0; // positions up to here are written
    const int items = engine.layoutData->items.size();
    for (int item = 0; item < items; ++item) {
        engine.shape(item);
        const QScriptItem &si = engine.layoutData->items.at(item);
        const int end =
            (item + 1 < items) ? engine.layoutData->items.at(item + 1).position : length;
        const QGlyphLayout glyphs = engine.shapedGlyphs(&si);
        const unsigned short *logClusters = engine.logClusters(&si);
        int pos = si.position;
        while (pos < end) {
            const int glyph = logClusters[pos - si.position];
            int next = pos + 1;
            while (next < end && logClusters[next - si.position] == glyph) {
                ++next;
            }
            const QFixed before = sum;
            for (int g = glyph; g < si.num_glyphs; ++g) {
                if (g > glyph && glyphs.attributes[g].clusterStart) {
                    break;
                }
                if (!glyphs.attributes[g].dontPrint) {
                    sum += glyphs.advances[g];
                }
            }
            for (int p = pos + 1; p <= next; ++p) {
                result[size_t(p)] = (before + (sum - before) * (p - pos) / (next - pos)).toReal();
            }
            pos = next;
        }
        done = end;
    }
    for (int p = done + 1; p <= length; ++p) {
        result[size_t(p)] = sum.toReal();
    }
    return result;
}
