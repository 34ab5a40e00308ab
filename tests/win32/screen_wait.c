/* Waits until an area of the X screen is no longer all one colour, reading it every few
 * milliseconds (a screenshot tool takes a good part of a second per look at 1920 x 1080, which
 * would hide when a picture really arrived). Prints the wall-clock time of that moment in
 * milliseconds since 1970 and exits 0, or exits 1 when the deadline passes first, 2 on bad use.
 *   screen_wait DEADLINE_MS [X Y WIDTH HEIGHT]    (the whole screen without an area)
 * With --changed first, it waits instead until the area differs from how it looked at the
 * first look (a window of one colour over a desktop of another is seen too). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long NowMs(int clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int SamePicture(const XImage* a, const XImage* b) {
    const size_t row = (size_t)a->width * (size_t)(a->bits_per_pixel / 8);
    for (int y = 0; y < a->height; ++y)
        if (memcmp(a->data + (long)y * a->bytes_per_line, b->data + (long)y * b->bytes_per_line, row) != 0)
            return 0;
    return 1;
}

static int OneColour(XImage* image) {
    const int bytes = image->bits_per_pixel / 8;
    for (int y = 0; y < image->height; ++y) {
        const char* row = image->data + (long)y * image->bytes_per_line;
        for (int x = 0; x < image->width; ++x)
            if (memcmp(row + (long)x * bytes, image->data, (size_t)bytes) != 0) return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    const int changed = argc > 1 && strcmp(argv[1], "--changed") == 0;
    if (changed) --argc, ++argv;
    if (argc != 2 && argc != 6) {
        fprintf(stderr, "usage: screen_wait [--changed] DEADLINE_MS [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    /* A server busy with a client that is going away can refuse a connection for a moment. */
    Display* display = XOpenDisplay(NULL);
    for (int tries = 0; !display && tries < 50; ++tries) {
        const struct timespec wait = {0, 20 * 1000000};
        nanosleep(&wait, NULL);
        display = XOpenDisplay(NULL);
    }
    if (!display) {
        fprintf(stderr, "screen_wait: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    unsigned width = (unsigned)DisplayWidth(display, DefaultScreen(display));
    unsigned height = (unsigned)DisplayHeight(display, DefaultScreen(display));
    if (argc == 6) {
        x = atoi(argv[2]), y = atoi(argv[3]);
        width = (unsigned)atoi(argv[4]), height = (unsigned)atoi(argv[5]);
    }
    const long long deadline = NowMs(CLOCK_MONOTONIC) + atoll(argv[1]);
    const struct timespec pause = {0, 3 * 1000000};
    XImage* first = changed ? XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap) : NULL;
    if (changed && (!first || first->bits_per_pixel < 8)) {
        fprintf(stderr, "screen_wait: cannot read the screen\n");
        return 2;
    }
    do {
        XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
        if (image) {
            const int drawn = image->bits_per_pixel >= 8 &&
                              (changed ? !SamePicture(first, image) : !OneColour(image));
            XDestroyImage(image);
            if (drawn) {
                printf("%lld\n", NowMs(CLOCK_REALTIME));
                XCloseDisplay(display);
                return 0;
            }
        }
        nanosleep(&pause, NULL);
    } while (NowMs(CLOCK_MONOTONIC) < deadline);
    XCloseDisplay(display);
    return 1;
}
