#include "console.h"

#include <cstdarg>
#include <cstdio>

#include "hostfs.h"

void prepareConsole() { prepareConsoleStreams(); }

void reportError(const char* format, ...) {
  std::fflush(stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}
