// The host's rule for the names a run writes, as the caller's host layer gives it (hostfs.h's
// hostFileName, hostRefusesName and hostNameKey): the run models say which name each file gets,
// which name ends a run and which file replaces which, without calling the host themselves.
#ifndef D88_HOSTNAMERULE_H
#define D88_HOSTNAMERULE_H

struct HostNameRule {
  // Copies the stored name into `host` (room for strlen(stored) + 1 bytes) as the host takes it.
  void (*fileName)(const char* stored, char* host);
  // True when the host refuses to create a file of this (host) name.
  bool (*refuses)(const char* name);
  // The key under which the host files the name: two names of one key are one file.
  void (*key)(const char* name, char* key);
};

#endif
