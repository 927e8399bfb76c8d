# The Windows download: `cpack -G ZIP` in the mingw build folder makes d88tools-VERSION-win64.zip,
# one folder holding the programs, README.txt, LICENSE.txt, the JSON library's licence and the
# manual pages as plain text (UTF-8, Windows line ends), which any Windows editor reads. Only the
# component "windows" goes into it: the library, its headers and the gzipped manual pages that
# `cmake --install` also puts in place are for POSIX hosts.
install(TARGETS d88vol d88fat d88cpm d88info d88conv RUNTIME DESTINATION . COMPONENT windows)
install(FILES README.md DESTINATION . RENAME README.txt COMPONENT windows)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT windows)
install(FILES packaging/json-licence.txt DESTINATION . RENAME LICENSE-json.txt COMPONENT windows)

# groff formats the pages (Debian's groff-base); without it they go as they are, troff source.
find_program(D88_GROFF groff)
set(d88_page_texts)
foreach(page d88vol d88fat d88cpm d88info d88conv)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1)
  if(D88_GROFF)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/man-text/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/cmake/manpage-text ${D88_GROFF} ${source} ${text}
      DEPENDS ${source} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/manpage-text VERBATIM)
    list(APPEND d88_page_texts ${text})
  else()
    install(FILES ${source} DESTINATION man COMPONENT windows)
  endif()
endforeach()
if(d88_page_texts)
  add_custom_target(manual-texts ALL DEPENDS ${d88_page_texts})
  install(FILES ${d88_page_texts} DESTINATION man COMPONENT windows)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};windows;/")
