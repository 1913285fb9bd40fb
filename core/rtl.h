#pragma once

// True when the interface is laid out right to left: the one process-wide flag (the setting
// Rtl of core/settings.h, set with cSetRtl when the language is chosen). Mirrored positions
// and sprite cells read it at the moment they are computed.
bool rtl();
