// d88info's report for scripts: one JSON object per image, on one line (JSON Lines). The schema
// is documented in d88info(1).
#ifndef D88_INFO_JSONREPORT_H
#define D88_INFO_JSONREPORT_H

#include <cstdio>

#include "imagereport.h"

// Writes the report as one line of JSON, ended by "\n".
void writeJsonReport(const ImageReport& report, std::FILE* out);

#endif
