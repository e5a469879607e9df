/*
 * Declares flock and its operation bits for the engine's whole-file locks.
 */
#pragma once
// Whole-file locks (see posix_on_windows.h).
#ifdef __cplusplus
extern "C" {
#endif
// Bits, so that LOCK_NB can be added to either kind of lock.
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
int flock(int fd, int operation);
#ifdef __cplusplus
}
#endif
