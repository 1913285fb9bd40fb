#pragma once

// Registers the language resources (":/langs/lang_zh.strings" and its cover
// ":/langs/lang_zh_cover.strings"). A static library's resources are linked in only when
// called for: the application calls this once before it loads a language.
void langInitResources();
