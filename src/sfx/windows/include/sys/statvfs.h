#pragma once
// Free space of a volume (see posix_on_windows.h).
#ifdef __cplusplus
extern "C" {
#endif
struct statvfs {
    unsigned long long f_bavail;
    unsigned long f_frsize;
};
int statvfs(const char* path, struct statvfs* vfs);
#ifdef __cplusplus
}
#endif
