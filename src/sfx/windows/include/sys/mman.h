/*
 * Declares the memory mapping, locking and advice calls through which the engine gets pages for
 * its secrets, with the constants they take.
 */
#pragma once
// Anonymous memory for secrets, over VirtualAlloc (see posix_on_windows.h).
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_ANONYMOUS 0x20
// A failed mapping is this value and not null, so callers must compare with it.
#define MAP_FAILED ((void*)-1)
#define MADV_DONTDUMP 16
void* mmap(void* at, size_t size, int protection, int flags, int fd, long long offset);
int munmap(void* at, size_t size);
int mlock(const void* at, size_t size);
int munlock(const void* at, size_t size);
int madvise(void* at, size_t size, int advice);
#ifdef __cplusplus
}
#endif
