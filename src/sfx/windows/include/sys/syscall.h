#pragma once
// The one system call the engine makes by number: the thread's id (see posix_on_windows.h).
#ifdef __cplusplus
extern "C" {
#endif
#define SYS_gettid 186
long syscall(long number, ...);
#ifdef __cplusplus
}
#endif
