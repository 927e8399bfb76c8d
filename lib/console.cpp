#include "console.h"

#include <cstdarg>
#include <cstdio>

#include "hostfs.h"
#include "messages.h"

void prepareConsole() { prepareConsoleStreams(); }

void reportError(const char* format, ...) {
  std::fflush(stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

int finishOutput(int status) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fputs(kCannotWriteOutput, stderr);
  return 1;
}
