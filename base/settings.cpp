// Storage and defaults of the process-wide settings.
#include "base/settings.h"

Settings settings = {"", 0, 0, 0, 0, 32};

void resetSettings() { settings = Settings{"", 0, 0, 0, 0, 32}; }
