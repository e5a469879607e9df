#pragma once
// Thread priorities (see posix_on_windows.h).
#ifdef __cplusplus
extern "C" {
#endif
#define PRIO_PROCESS 0
int setpriority(int which, unsigned who, int priority);
#ifdef __cplusplus
}
#endif
