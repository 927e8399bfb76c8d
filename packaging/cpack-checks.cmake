# Read by cpack before it builds a package. CPack leaves the Debian package's Depends line out
# without a word when dpkg-shlibdeps (Debian's dpkg-dev) is missing, and stops with a terse
# message when `file` is; ask for both by name instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(D88_SHLIBDEPS dpkg-shlibdeps)
  find_program(D88_FILE file)
  if(NOT D88_SHLIBDEPS OR NOT D88_FILE)
    message(FATAL_ERROR "The Debian package needs `file` and dpkg-shlibdeps (its Depends line "
                        "comes from it): run scripts/setup-debian file dpkg-dev")
  endif()
endif()
