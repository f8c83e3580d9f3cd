// Wall-clock or process CPU time in seconds with millisecond resolution.
#pragma once

double readClock(int cpu);

// Wall-clock time in seconds with microsecond resolution (for measuring speed).
double wallClock();
