/*
 * Hands the command line to runConv and exits with its result.
 */
#include "convtool.h"

int main(int argc, char** argv) { return runConv(argc, argv); }
