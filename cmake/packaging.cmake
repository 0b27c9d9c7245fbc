# The packages that scripts/package writes with CPack: on Linux a Debian
# package (binary, man page, docs, sample universe), in the Windows cross
# build a .zip (quoralt.exe, how to start it, docs, sample universe).
file(GLOB QUORALT_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md)

# BUILD-INFO.txt, in both packages beside the docs: the version of
# CMakeLists.txt and, built from a git checkout, the commit (with
# "-dirty" when the checkout had changes), read when CMake configures.
set(QUORALT_SOURCE_COMMIT "none (not built from a git checkout)")
find_program(QUORALT_GIT git)
if(QUORALT_GIT AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${QUORALT_GIT} -C ${PROJECT_SOURCE_DIR} describe --always --dirty --abbrev=40
                  OUTPUT_VARIABLE QUORALT_SOURCE_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    set(QUORALT_SOURCE_COMMIT "none (git describe failed)")
  endif()
endif()
set(QUORALT_BUILD_INFO ${PROJECT_BINARY_DIR}/BUILD-INFO.txt)
file(WRITE ${QUORALT_BUILD_INFO} "quoralt ${PROJECT_VERSION}\ncommit ${QUORALT_SOURCE_COMMIT}\n")
set(CPACK_PACKAGE_NAME quoralt)
set(CPACK_PACKAGE_VENDOR "Quoralt")
set(CPACK_PACKAGE_CONTACT "Quoralt maintainers <quoralt@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds the sectors that wall off parts of a Trade Wars universe")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip unpacks into one folder: the program and what to read first at
  # the top, the rest in docs\. Text files get Windows line ends.
  set(QUORALT_START_TEXT ${PROJECT_BINARY_DIR}/HOW-TO-START.txt)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/HOW-TO-START.txt start_text)
  string(REPLACE "\n" "\r\n" start_text "${start_text}")
  file(WRITE ${QUORALT_START_TEXT} "${start_text}")
  install(FILES ${QUORALT_START_TEXT} ${PROJECT_SOURCE_DIR}/examples/sample.dat DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${QUORALT_DOC_PAGES}
                ${PROJECT_SOURCE_DIR}/docs/sample-report.png ${QUORALT_BUILD_INFO} DESTINATION docs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quoralt-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  include(GNUInstallDirs)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${QUORALT_DOC_PAGES}
                ${PROJECT_SOURCE_DIR}/docs/sample-report.png ${QUORALT_BUILD_INFO}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.dat
          DESTINATION ${CMAKE_INSTALL_DATADIR}/quoralt)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Depends line from the libraries linked
  # CPack writes the summary as the synopsis and indents these lines itself.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Quoralt reads a map of a Trade Wars 2002 universe (a sector database, a CIM\ncapture, a warpspec or a TWX export) and lists every set of k sectors that,\nclosed off together, cuts more than a given number of sectors off from a\ncenter, as text, JSON lines or CSV, and as an HTML page with pictures.")
  # The tags lintian still reports, each with its reason (docs/install.md).
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quoralt)
endif()
include(CPack)
