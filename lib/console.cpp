/*
 * Hands the tools' messages to the host layer's text calls; finishOutput checks the stream's error
 * flag after flushing, so any earlier failed write also yields 1.
 */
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
  printTextList(stderr, format, arguments);
  va_end(arguments);
}

int finishOutput(int status) {
  if (std::fflush(stdout) == 0 && !textFailed(stdout)) return status;
  putText(kCannotWriteOutput, stderr);
  return 1;
}
