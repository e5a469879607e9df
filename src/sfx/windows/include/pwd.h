#pragma once
// No password database on Windows (see posix_on_windows.h): every look-up finds nothing.
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
struct passwd {
    char* pw_dir;
};
int getpwuid_r(unsigned uid, struct passwd* entry, char* buffer, size_t size,
               struct passwd** found);
#ifdef __cplusplus
}
#endif
