# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   korlix to bin/, korlix.1.gz to
#                                          share/man/man1/, copyright,
#                                          changelog.gz, json.md and
#                                          korlix.schema.json to
#                                          share/doc/korlix/,
#                                          a static build's lintian override
#                                          to share/lintian/overrides/
#   cpack --config BUILD/CPackConfig.cmake korlix_<version>_<arch>.deb
#
# The package follows Debian policy as lintian checks it (.ci/package.sh):
# the man page and changelog compressed with gzip -9n, a copyright file, a
# description laid out as the control file wants.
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

# Debian policy wants man pages and changelogs compressed with gzip -9n:
# best compression, and no file name or time stamp in the header, so the
# same source always gives the same bytes. They are compressed by the build
# (the target korlix_compressed_docs, part of every build and of korlix's),
# and again whenever one of them changes.
find_program(KORLIX_GZIP gzip REQUIRED)
set(korlix_compressed_docs "")
# The source is copied to `copy` in the build folder and compressed there
# into copy.gz (gzip replaces the copy), with no shell between.
function(korlix_gzip source copy)
  set(target ${copy}.gz)
  add_custom_command(
    OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KORLIX_GZIP} -9n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  set(korlix_compressed_docs ${korlix_compressed_docs} ${target} PARENT_SCOPE)
endfunction()

# The package is native (built here, with no separate Debian revision), so
# its changelog is changelog.gz and its newest entry names this version.
set(KORLIX_CHANGELOG ${PROJECT_SOURCE_DIR}/docs/debian/changelog)
file(STRINGS ${KORLIX_CHANGELOG} korlix_changelog_head LIMIT_COUNT 1)
if(NOT korlix_changelog_head MATCHES "^korlix \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/debian/changelog begins with '${korlix_changelog_head}': "
                      "its newest entry must be for version ${PROJECT_VERSION}")
endif()

korlix_gzip(${PROJECT_SOURCE_DIR}/docs/korlix.1 ${PROJECT_BINARY_DIR}/korlix.1)
korlix_gzip(${KORLIX_CHANGELOG} ${PROJECT_BINARY_DIR}/changelog)
# A build of korlix alone (as .ci/package.sh makes) has what installs with it.
add_custom_target(korlix_compressed_docs ALL DEPENDS ${korlix_compressed_docs})
add_dependencies(korlix korlix_compressed_docs)
install(FILES ${PROJECT_BINARY_DIR}/korlix.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The -json format's description and its schema, which the man page names
# at this place. They stay uncompressed: a script reads the schema as it is.
install(FILES ${PROJECT_SOURCE_DIR}/docs/json.md ${PROJECT_SOURCE_DIR}/docs/korlix.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KORLIX developers")
set(CPACK_PACKAGE_CONTACT "${KORLIX_MAINTAINER}")
# The synopsis: under 80 characters, not beginning with the package name
# or an article, no full stop at the end.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list, copy and compare the files on Einstein floppy disc images")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korlix_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORLIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description, which CPack puts under the synopsis in the
# layout the control file wants: each line begun with a space, the empty
# line between the paragraphs written as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "korlix opens RAW dumps and extended DSK images of floppy discs of the
Einstein computer, whose DOS keeps a CP/M 2.2 style directory. It lists
the files and the deleted files of a disc, copies them out to the PC
(optionally cut at the first end-of-file byte), compares two images,
prints the block allocation map and tells which files of a disc are
damaged, and how. It also makes new images: blank or bootable discs, a
disc with PC files added, and copies between the two layouts.

No command writes to the image it reads, and NEW, PUT and COPY never
write over an existing file. Every piece of a file that could not be
read is named, and a copied file never replaces an existing one until its
new copy is complete.")

korlix_links_statically(korlix_is_static)
if(korlix_is_static)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  # dpkg-shlibdeps works out the Depends field from the libraries the
  # binary is linked against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# lintian calls a static binary an error unless the package says why it is
# one; the override file says it.
if(korlix_is_static)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME korlix)
endif()

include(CPack)
