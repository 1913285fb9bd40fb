#pragma once

// Registers the language resources (":/langs/lang_zh.strings" and its cover
// ":/langs/lang_zh_cover.strings"). A static library's resources are linked in only when
// called for: the application calls this once before it loads a language.
void langInitResources();

// The program's languages by the index the language setting keeps: 0 English (the built-in
// texts), 1 Chinese (the resource ":/langs/lang_zh.strings").
constexpr int kLanguageCount = 2;
extern const char *const LanguageCodes[kLanguageCount];
