// Wall-clock or process CPU time in seconds with millisecond resolution.
#pragma once

double readClock(int cpu);
