// JSON strings for d88conv's --json output.
#ifndef D88_CONV_JSONTEXT_H
#define D88_CONV_JSONTEXT_H

#include <cstdio>

// Writes `text` as a JSON string, quotes included. Bytes that are no valid UTF-8 (a Shift-JIS
// file name, say) become U+FFFD, so that the output stays valid JSON whatever the names.
void writeJsonString(std::FILE* out, const char* text);

#endif
