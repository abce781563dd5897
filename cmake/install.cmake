# The installed tree, and the packages made of it (cpack in the build folder):
#   bin/qxconf, bin/qxini           the commands
#   <libdir>/qxconf/mod_qxconf      the module, found by qxconf relative to itself
#   <libdir>/qxconf/libqxserver     the server stand-in qxconf and the module run on
#   <libdir>/libqxini.*, include/qxini/ini.h, the CMake and pkg-config files
# Every path between them is relative (RPATH $ORIGIN, QXCONF_MODULE_RELDIR), so
# the tree works wherever it is unpacked. Natively CPack makes the Debian
# packages (cmake/package_deb.cmake), for Windows one ZIP (cmake/package_zip.cmake).

# qxserver is shared by the command and the module, and no one else links it,
# so it lives in the module folder (Windows finds DLLs beside the executables).
install(TARGETS qxserver
  LIBRARY DESTINATION ${QX_MODULE_INSTALL_DIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT WIN32)
  set_target_properties(qxconf PROPERTIES INSTALL_RPATH "$ORIGIN/${QX_MODULE_RELDIR}")
  set_target_properties(mod_qxconf PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

set(QX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QX_PACKAGE_MAINTAINER "qxconf maintainers <maintainers@qxconf.example>"
    CACHE STRING "Name and mail address of the packages' maintainer")

set(CPACK_PACKAGE_NAME qxconf)
set(CPACK_PACKAGE_VENDOR "qxconf developers")
set(CPACK_PACKAGE_CONTACT "${QX_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package_zip.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/package_deb.cmake)
endif()
include(CPack)
