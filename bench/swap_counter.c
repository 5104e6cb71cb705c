/* Preloaded into the viewer by scripts/frame-rate.sh: counts the frames the
 * viewer presents (SDL_GL_SwapWindow) and writes the rate of each second to
 * stderr as "frames/s N". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

typedef void (*SwapFunction)(void* window);

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

void SDL_GL_SwapWindow(void* window) {
  static SwapFunction real;
  static double start;
  static long frames;
  if (real == NULL) real = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  const double now = Now();
  if (frames++ == 0) start = now;
  if (now - start >= 1.0) {
    fprintf(stderr, "frames/s %.1f\n", (double)(frames - 1) / (now - start));
    fflush(stderr);
    start = now;
    frames = 1;
  }
}
