// Preloaded into systemd-timedated by the password-prompt tests: every request to change
// the clock is written to the file named by QUORVEL_CLOCK_RECORD and answered with success,
// and none of them reaches the kernel. Reading calls (adjtimex with no modes) still do.
// One line per request: "<requested s> <requested ns> <clock at the call s> <ns>".

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <time.h>
#include <unistd.h>

static void record(long long seconds, long nanoseconds)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *path = getenv("QUORVEL_CLOCK_RECORD");
    if (path == NULL)
        return;
    char line[128];
    const int length = snprintf(line, sizeof line, "%lld %ld %lld %ld\n", seconds, nanoseconds,
                                (long long)now.tv_sec, now.tv_nsec);
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line, (size_t)length) != length)
        perror("clockrecorder");
    close(fd);
}

int clock_settime(clockid_t clock, const struct timespec *time)
{
    (void)clock;
    record((long long)time->tv_sec, time->tv_nsec);
    return 0;
}

int settimeofday(const struct timeval *time, const struct timezone *zone)
{
    (void)zone;
    if (time != NULL)
        record((long long)time->tv_sec, time->tv_usec * 1000L);
    return 0;
}

static int adjusted(clockid_t clock, struct timex *request)
{
    if (request->modes == 0) {
        int (*real)(clockid_t, struct timex *) = NULL;
        // dlsym's result is an object pointer; POSIX lets it be read as a function pointer.
        *(void **)&real = dlsym(RTLD_NEXT, "clock_adjtime");
        return real != NULL ? real(clock, request) : -1;
    }
    if ((request->modes & ADJ_SETOFFSET) != 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // ADJ_NANO: time.tv_usec holds nanoseconds.
        long long seconds = now.tv_sec + request->time.tv_sec;
        long nanoseconds =
            now.tv_nsec + ((request->modes & ADJ_NANO) != 0 ? request->time.tv_usec
                                                            : request->time.tv_usec * 1000L);
        seconds += nanoseconds / 1000000000L;
        record(seconds, nanoseconds % 1000000000L);
    }
    return TIME_OK;
}

int clock_adjtime(clockid_t clock, struct timex *request)
{
    return adjusted(clock, request);
}

int adjtimex(struct timex *request)
{
    return adjusted(CLOCK_REALTIME, request);
}

int ntp_adjtime(struct timex *request)
{
    return adjusted(CLOCK_REALTIME, request);
}
