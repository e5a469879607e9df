#pragma once
// Random bytes from the system's generator (see posix_on_windows.h).
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
#define GRND_NONBLOCK 1
ssize_t getrandom(void* data, size_t size, unsigned flags);
#ifdef __cplusplus
}
#endif
