/*
 * Entry point that hands the command line to runInfo and returns its result as the exit status.
 */
#include "infotool.h"

int main(int argc, char** argv) { return runInfo(argc, argv); }
