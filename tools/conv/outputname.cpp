/*
 * Expands output-name patterns. readField parses one %-field, and both hasIndexField and
 * expandOutputName walk the pattern with it, stepping over each field's full length.
 */
#include "outputname.h"

#include <cstdio>

namespace {

constexpr int kMaxWidth = 9;

// Reads the field at pattern[i] == '%': its width (0 for none) and its length in the pattern.
// False when it is no field; `percent` tells a "%%".
bool readField(const char* pattern, std::size_t i, int& width, std::size_t& length, bool& percent) {
  // For example, "%03d" gives width 3 and length 4, and "%d" gives width 0 and length 2.
  std::size_t j = i + 1;
  percent = pattern[j] == '%';
  if (percent) {
    length = 2;
    return true;
  }
  width = 0;
  if (pattern[j] == '0') ++j;
  // Digits stop being read once the width passes 9, so "%123d" reaches 12 and fails the test
  // below.
  while (pattern[j] >= '0' && pattern[j] <= '9' && width <= kMaxWidth)
    width = width * 10 + (pattern[j++] - '0');
  if (pattern[j] != 'd' || width > kMaxWidth) return false;
  length = j + 1 - i;
  return true;
}

} // namespace

bool hasIndexField(const char* pattern) {
  for (std::size_t i = 0; pattern[i] != '\0'; ++i) {
    int width = 0;
    std::size_t length = 1;
    bool percent = false;
    if (pattern[i] != '%') continue;
    if (readField(pattern, i, width, length, percent) && !percent) return true;
    // Skipping a "%%" whole keeps "%%d" from counting as a field. A '%' that is no field leaves
    // length at 1 and moves on by one character.
    i += length - 1;
  }
  return false;
}

bool expandOutputName(const char* pattern, std::int32_t index, std::string& name) {
  name.clear();
  for (std::size_t i = 0; pattern[i] != '\0';) {
    if (pattern[i] != '%') {
      name += pattern[i++];
      continue;
    }
    int width = 0;
    std::size_t length = 0;
    bool percent = false;
    if (!readField(pattern, i, width, length, percent)) return false;
    if (percent) {
      name += '%';
    } else {
      char digits[24];
      // The index is zero-padded to the width: width 2 and index 3 give "03", and width 0 gives
      // the plain digits.
      std::snprintf(digits, sizeof digits, "%0*d", width, index);
      name += digits;
    }
    i += length;
  }
  return true;
}
