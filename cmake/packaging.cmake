# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   korlix to bin/, korlix.1 to share/man/man1/
#   cpack --config BUILD/CPackConfig.cmake korlix_<version>_<arch>.deb
#
# With KORLIX_STATIC (on unless sanitizing; see CMakeLists.txt) the program
# is linked statically: a single binary that runs on any Linux of its
# architecture, and a package that depends on nothing.

include(GNUInstallDirs)

set(KORLIX_MAINTAINER "KORLIX developers <korlix@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

install(TARGETS korlix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A linker flag of exactly -static (not -static-libstdc++ and the like) means
# the program needs no shared library at run time.
function(korlix_links_statically out)
  get_target_property(target_flags korlix LINK_OPTIONS)
  if(NOT target_flags)
    set(target_flags "")
  endif()
  separate_arguments(global_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  if("-static" IN_LIST target_flags OR "-static" IN_LIST global_flags)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(WIN32)
  # The Windows build is the single korlix.exe: no man page, no package.
  return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/korlix.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KORLIX developers")
set(CPACK_PACKAGE_CONTACT "${KORLIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "read floppy disc images of the Einstein computer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korlix_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORLIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the summary; the lines after it (each begun with a space,
# as the control file wants) are the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "read floppy disc images of the Einstein computer
 korlix opens RAW dumps and extended DSK images of Einstein floppy discs,
 whose DOS keeps a CP/M 2.2 style directory. It lists the files and the
 deleted files of a disc, copies them out to the PC (optionally cut at the
 first end-of-file byte), compares two images and prints the block
 allocation map. No command ever changes an image.")

korlix_links_statically(korlix_is_static)
if(korlix_is_static)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  # dpkg-shlibdeps works out the Depends field from the libraries the
  # binary is linked against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
