// ReadProblem: why a reader could not make a disk of its input, as one line of text.
//
// The readers print nothing: they fill this and report failure by their result, and the command
// line names the file in front of the text.
#ifndef D88_CONV_READPROBLEM_H
#define D88_CONV_READPROBLEM_H

#include <cstddef>

// The C library's printf on every host: MinGW's C++ headers bring its own, which knows %zu and
// %lld.
#if defined(__MINGW32__)
#define D88_PRINTF gnu_printf
#else
#define D88_PRINTF printf
#endif

struct ReadProblem {
  static constexpr std::size_t kSize = 240;
  char text[kSize];
};

// Sets the text, printf-style; always false, so that a reader can `return fail(problem, ...)`.
bool fail(ReadProblem& problem, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(D88_PRINTF, 2, 3)))
#endif
    ;

#endif
