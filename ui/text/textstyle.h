#pragma once

// The current text style: texts are measured and painted under one process-wide style,
// which a widget makes current before it measures or paints its texts and puts back after.

#include "ui/style/style_auto.h"
#include "ui/style/style_core.h"

// Makes the style current; null makes the default text style current.
void textstyleSet(const style::textStyle *style);
// The current style; null until something set one or a text was set or painted.
const style::textStyle *textstyleCurrent();
inline void textstyleRestore() { textstyleSet(nullptr); }
// Makes the default style current; called where a text is set or painted with none set.
void _initDefault();
