# The Debian packages, split as Debian splits a library (cpack in the build folder):
#   libqxini0     the shared library and its soname link, with shlibs, symbols
#                 and the ldconfig trigger
#   libqxini-dev  the header, the static library, the libqxini.so link, the
#                 CMake package and qxini.pc
#   qxconf        the commands, their manual pages, the module and the stand-in
# Each carries the machine-readable copyright file and the changelog; the
# binaries are stripped. CPack does most of it; cmake/deb_finish.cmake, run on
# the packages it made, does what it cannot (see there).
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QXINI_RUNTIME_COMPONENT} ${QXINI_DEVELOPMENT_COMPONENT} commands)
# Installed as under /usr (DESTDIR), so install-time code sees the real prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qxconf)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on the system's libraries from the binaries themselves
# (dpkg-shlibdeps); the stand-in is found in the build folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# libqxini-dev needs the very same libqxini0.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
string(TOUPPER ${QXINI_DEVELOPMENT_COMPONENT} var)
set(CPACK_COMPONENT_${var}_DEPENDS ${QXINI_RUNTIME_COMPONENT})

set(qx_deb_dir ${QX_PACKAGING_DIR}/debian)
set(qx_deb_made ${CMAKE_BINARY_DIR}/packaging/debian)
set(qx_about_library
    "qxini reads INI text into sorted sections whose names compare without regard
to letter case, answers typed queries (strings, decoded escapes, booleans,
unsigned numbers), sets and removes values, and saves through a temporary file
renamed over the target, splitting long values into numbered continuation
lines that it joins again when reading.")

# component | package | section | summary | what the package holds
foreach(package
    "${QXINI_RUNTIME_COMPONENT}|libqxini0|libs|INI documents in memory: read, query, edit and save safely (C API)|This package holds the shared library."
    "${QXINI_DEVELOPMENT_COMPONENT}|libqxini-dev|libdevel|INI documents in memory (C API): development files|This package holds the C header, the static library, the CMake package
(find_package(qxini)) and qxini.pc for pkg-config."
    "commands|qxconf|httpd|check web server configurations that use the QX.Conf module|The qxconf command parses a web server configuration with the mod_qxconf
module loaded, whose QX.Conf directives take virtual hosts, listen ports, SSL
certificates and the truth of conditional blocks from an INI file, and says
what the configuration amounts to and what a server start would write. The
qxini command reads and edits INI files from the shell, keeping their layout.
.
This package holds both commands, the module and the server stand-in that
qxconf runs it on.")
  string(REPLACE "|" ";" package "${package}")
  list(GET package 0 component)
  list(GET package 1 name)
  list(GET package 2 section)
  list(GET package 3 summary)
  list(GET package 4 holds)
  string(TOUPPER ${component} var)
  set(CPACK_DEBIAN_${var}_PACKAGE_NAME ${name})
  set(CPACK_DEBIAN_${var}_PACKAGE_SECTION ${section})
  if(name STREQUAL "qxconf")
    set(CPACK_DEBIAN_${var}_DESCRIPTION "${summary}\n${holds}")
  else()
    set(CPACK_DEBIAN_${var}_DESCRIPTION "${summary}\n${qx_about_library}\n.\n${holds}")
  endif()
  install(FILES ${qx_deb_dir}/copyright ${qx_deb_made}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component})
  if(EXISTS ${qx_deb_dir}/${name}.lintian-overrides)
    install(FILES ${qx_deb_dir}/${name}.lintian-overrides RENAME ${name}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
  endif()
endforeach()

# The changelog as Debian ships it: compressed, without a time stamp.
find_program(QX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${qx_deb_made}/changelog.gz
  COMMAND ${QX_GZIP} -9n -c ${qx_deb_dir}/changelog > ${qx_deb_made}/changelog.gz
  DEPENDS ${qx_deb_dir}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(deb_changelog ALL DEPENDS ${qx_deb_made}/changelog.gz)

# The packages' version is the top entry's of the changelog, which must be
# the project's own.
file(STRINGS ${qx_deb_dir}/changelog qx_changelog_top LIMIT_COUNT 1)
if(NOT qx_changelog_top MATCHES "^qxconf \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "${qx_deb_dir}/changelog: the top entry is not of version ${PROJECT_VERSION}: ${qx_changelog_top}")
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})

# libqxini0's control files: shlibs for packages that link it, and an
# ldconfig trigger rather than maintainer scripts that run ldconfig.
get_target_property(QX_SONAME_MAJOR qxini_shared SOVERSION)
file(WRITE ${qx_deb_made}/libqxini0/shlibs "libqxini ${QX_SONAME_MAJOR} libqxini0 (>= ${PROJECT_VERSION})\n")
file(WRITE ${qx_deb_made}/libqxini0/triggers "activate-noawait ldconfig\n")
string(TOUPPER ${QXINI_RUNTIME_COMPONENT} var)
set(CPACK_DEBIAN_${var}_PACKAGE_CONTROL_EXTRA ${qx_deb_made}/libqxini0/shlibs ${qx_deb_made}/libqxini0/triggers)

# What deb_finish.cmake needs to know.
find_program(QX_DPKG_DEB dpkg-deb)
find_program(QX_DPKG_GENSYMBOLS dpkg-gensymbols)
set(CPACK_QX_DPKG_DEB ${QX_DPKG_DEB})
set(CPACK_QX_DPKG_GENSYMBOLS ${QX_DPKG_GENSYMBOLS})
set(CPACK_QX_SYMBOLS_TEMPLATE ${qx_deb_dir}/libqxini0.symbols)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_finish.cmake)
