#include "core/textchars.h"

bool gTextOriyaMarksBad = false;
