#pragma once
// Echo on and off at the console (see posix_on_windows.h): the console's input mode stands in for
// the terminal's settings.
#ifdef __cplusplus
extern "C" {
#endif
typedef unsigned tcflag_t;
struct termios {
    tcflag_t c_lflag;
};
#define ECHO 0x4
#define TCSAFLUSH 2
int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, int when, const struct termios* t);
#ifdef __cplusplus
}
#endif
