# Installing the INI library: the header, both libraries, the CMake package
# (find_package(qxini) gives qxini::qxini, ::static, ::shared) and qxini.pc.
# Two install components, as a distribution splits a library: the run-time one
# (the shared library and its soname link) and the development one (the rest).
include(CMakePackageConfigHelpers)

set(QXINI_RUNTIME_COMPONENT qxini_runtime CACHE STRING "Install component of the shared INI library")
set(QXINI_DEVELOPMENT_COMPONENT qxini_development CACHE STRING "Install component of the INI library's development files")

install(TARGETS ${QXINI_TARGETS} EXPORT qxiniTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${QXINI_DEVELOPMENT_COMPONENT}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${QXINI_RUNTIME_COMPONENT}
          NAMELINK_COMPONENT ${QXINI_DEVELOPMENT_COMPONENT}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${QXINI_RUNTIME_COMPONENT})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/qxini/ini.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qxini COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})
# A stripped install (install --strip, CPack's) takes the debug sections off
# the static library too, as a distribution does; its symbols stay for the linker.
if(CMAKE_STRIP AND NOT WIN32)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:qxini>\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})
endif()

set(QXINI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxini)
install(EXPORT qxiniTargets NAMESPACE qxini:: DESTINATION ${QXINI_CMAKE_DIR}
        COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qxiniConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfig.cmake INSTALL_DESTINATION ${QXINI_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qxiniConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qxiniConfigVersion.cmake
        DESTINATION ${QXINI_CMAKE_DIR} COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})

# pkg-config: installed under /usr or /usr/local, where pkg-config looks by
# itself, qxini.pc names its prefix outright, so pkg-config recognises the
# system's own include and library folders and leaves them off the command
# line; anywhere else it finds the prefix from its own folder, so the tree can
# be moved. Which one is known only at install time (CPack installs under
# /usr), hence the install script.
file(RELATIVE_PATH QXINI_PC_RELATIVE_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
list(TRANSFORM QXINI_RUNTIME_LIBS PREPEND -l OUTPUT_VARIABLE QXINI_PC_PRIVATE)
list(JOIN QXINI_PC_PRIVATE " " QXINI_PC_PRIVATE)
set(QXINI_PC_PREFIX @QXINI_PC_PREFIX@)
configure_file(${CMAKE_CURRENT_LIST_DIR}/qxini.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qxini.pc.in @ONLY)
install(CODE "set(QXINI_PC_TEMPLATE \"${CMAKE_CURRENT_BINARY_DIR}/qxini.pc.in\")
  set(QXINI_PC_RELATIVE_PREFIX \"${QXINI_PC_RELATIVE_PREFIX}\")
  set(QXINI_PC_DESTINATION \"${CMAKE_INSTALL_LIBDIR}/pkgconfig\")" COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_pc.cmake COMPONENT ${QXINI_DEVELOPMENT_COMPONENT})
