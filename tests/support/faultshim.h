// The fault shim: a small library (faultshim.cpp, built on Linux alone) that the end-to-end tests
// load into a tool with LD_PRELOAD to make the host fail where a test says, and nowhere else.
// The variables below tell it what to fail; hostfaults.h sets them for a run.
//
// The C library reads a stream's file through its own internal calls, which a preloaded read()
// never sees, so the shim takes the image's fread(): when the bytes that call would deliver meet
// the bad stretch, the read system call under it is made to fail (a folder stands under the
// stream's descriptor for that one call) and the stream's error state is set as for a failing
// medium. Every other fread() and every other file pass through untouched.
#ifndef D88_TESTS_FAULTSHIM_H
#define D88_TESTS_FAULTSHIM_H

// Path of the image file whose reads fail; it is told from other files by device and inode.
constexpr char kFaultImageVariable[] = "D88_FAULT_IMAGE";
// The bad stretch of that file, in bytes: a read that would deliver a byte at an offset from
// kFaultBadFromVariable up to (not including) kFaultBadToVariable fails. Without the end, the
// stretch runs to the end of the file.
constexpr char kFaultBadFromVariable[] = "D88_FAULT_BAD_FROM";
constexpr char kFaultBadToVariable[] = "D88_FAULT_BAD_TO";
// Set to 1: chdir("..") fails with EACCES; every other chdir passes through.
constexpr char kFaultParentVariable[] = "D88_FAULT_PARENT";

#endif
