// The OUTPUT argument as a pattern: "%d", or "%0Nd" with a width, stands for the disk's index;
// "%%" for a single "%".
#ifndef D88_CONV_OUTPUTNAME_H
#define D88_CONV_OUTPUTNAME_H

#include <cstdint>
#include <string>

// True when `pattern` holds a disk index field.
bool hasIndexField(const char* pattern);
// The pattern with every index field replaced by `index`. False for a "%" that starts neither a
// field nor "%%".
bool expandOutputName(const char* pattern, std::int32_t index, std::string& name);

#endif
