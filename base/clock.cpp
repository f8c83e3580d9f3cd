// Clock readings in seconds with millisecond resolution: wall-clock time, or
// the process's own user plus system time.
#include "base/clock.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdint>

double wallClock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}

double readClock(int cpu) {
    uint64_t ms;
    if (cpu == 0) {
        timeval tv;
        gettimeofday(&tv, nullptr);
        ms = uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec / 1000);
    } else {
        rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        ms = uint64_t(ru.ru_utime.tv_sec) * 1000 + uint64_t(ru.ru_utime.tv_usec / 1000) +
             uint64_t(ru.ru_stime.tv_sec) * 1000 + uint64_t(ru.ru_stime.tv_usec / 1000);
    }
    return double(ms) * 0.001;
}
