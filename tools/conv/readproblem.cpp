/*
 * Formats a failure message into its fixed buffer, cutting it at 239 characters.
 */
#include "readproblem.h"

#include <cstdarg>
#include <cstdio>

bool fail(ReadProblem& problem, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(problem.text, sizeof problem.text, format, arguments);
  va_end(arguments);
  return false;
}
