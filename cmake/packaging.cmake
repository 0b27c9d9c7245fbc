# The packages that scripts/package writes with CPack: on Linux a Debian
# package (binary, man page, docs, sample universe), in the Windows cross
# build a .zip (quoralt.exe, how to start it, docs, sample universe).
file(GLOB QUORALT_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md)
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
                ${PROJECT_SOURCE_DIR}/docs/sample-report.png DESTINATION docs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quoralt-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  include(GNUInstallDirs)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${QUORALT_DOC_PAGES}
                ${PROJECT_SOURCE_DIR}/docs/sample-report.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.dat
          DESTINATION ${CMAKE_INSTALL_DATADIR}/quoralt)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Depends line from the libraries linked
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "finds the sectors that wall off parts of a Trade Wars universe\n Quoralt reads a map of a Trade Wars 2002 universe (a sector database, a CIM\n capture, a warpspec or a TWX export) and lists every set of k sectors that,\n closed off together, cuts more than a given number of sectors off from a\n center, as text, JSON lines or CSV, and as an HTML page with pictures.")
endif()
include(CPack)
