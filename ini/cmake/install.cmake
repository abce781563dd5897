# Installing the INI library: the header, both libraries, the CMake package
# (find_package(qxini) gives qxini::qxini, ::static, ::shared) and qxini.pc.
# Both package files find the prefix from their own place, so an installed
# tree, or the Debian package's, works wherever it lands.
include(CMakePackageConfigHelpers)

install(TARGETS ${QXINI_TARGETS} EXPORT qxiniTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/qxini/ini.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qxini)

set(QXINI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxini)
install(EXPORT qxiniTargets NAMESPACE qxini:: DESTINATION ${QXINI_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qxiniConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfig.cmake INSTALL_DESTINATION ${QXINI_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qxiniConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfigVersion.cmake
        DESTINATION ${QXINI_CMAKE_DIR})

# pkg-config: the prefix relative to the .pc file's folder.
file(RELATIVE_PATH QXINI_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
list(TRANSFORM QXINI_RUNTIME_LIBS PREPEND -l OUTPUT_VARIABLE QXINI_PC_PRIVATE)
list(JOIN QXINI_PC_PRIVATE " " QXINI_PC_PRIVATE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/qxini.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qxini.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxini.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
