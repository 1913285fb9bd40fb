#include "ui/text/textstyle.h"

namespace {
const style::textStyle *_textStyle = nullptr;
} // namespace

void textstyleSet(const style::textStyle *style) {
    _textStyle = style ? style : &st::defaultTextStyle;
}

const style::textStyle *textstyleCurrent() { return _textStyle; }

void _initDefault() { _textStyle = &st::defaultTextStyle; }
