# The installed tree and the Debian package made of it:
#   bin/qxconf, bin/qxini           the commands
#   <libdir>/qxconf/mod_qxconf      the module, found by qxconf relative to itself
#   <libdir>/qxconf/libqxserver     the server stand-in qxconf and the module run on
#   <libdir>/libqxini.*, include/qxini/ini.h, the CMake and pkg-config files
# Every path between them is relative (RPATH $ORIGIN, QXCONF_MODULE_RELDIR), so
# the tree works wherever it is unpacked.

# qxserver is shared by the command and the module, and no one else links it,
# so it lives in the module folder (Windows finds DLLs beside the executable).
install(TARGETS qxserver
  LIBRARY DESTINATION ${QX_MODULE_INSTALL_DIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT WIN32)
  set_target_properties(qxconf PROPERTIES INSTALL_RPATH "$ORIGIN/${QX_MODULE_RELDIR}")
  set_target_properties(mod_qxconf PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME qxconf)
set(CPACK_PACKAGE_VENDOR "qxconf developers")
set(CPACK_PACKAGE_CONTACT "qxconf developers <qxconf@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "qxconf command, QX.Conf web server module and the qxini INI library")
set(CPACK_PACKAGE_DESCRIPTION
    "qxconf checks a web server configuration that uses the mod_qxconf module, whose QX.Conf directives take virtual hosts, ports and certificates from an INI file. Includes the qxini INI library (static and shared), its C header, CMake package and pkg-config file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Dependencies from the binaries themselves (dpkg-shlibdeps), the private
# server library excepted.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shlibs file and the ldconfig trigger for libqxini.so.0.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(CPack)
