#include "lang/langresources.h"

#include <QtGlobal>

void langInitResources() { Q_INIT_RESOURCE(langs); }

const char *const LanguageCodes[kLanguageCount] = {"en", "zh"};
