// Under node a program can mount nothing (emscripten's C library declares mount but has
// none): the tests that need a small disk of their own say so and skip.
#include <sys/mount.h>

#include <cerrno>

extern "C" int mount(const char*, const char*, const char*, unsigned long, const void*) {
    errno = EPERM;
    return -1;
}

extern "C" int umount2(const char*, int) {
    errno = EPERM;
    return -1;
}
