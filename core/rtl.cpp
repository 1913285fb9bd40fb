#include "core/rtl.h"

#include "core/settings.h"

bool rtl() { return cRtl(); }
