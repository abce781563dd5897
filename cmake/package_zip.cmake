# The Windows package: one ZIP of the installed tree (cpack in the windows
# preset's build folder), to unpack anywhere:
#   README.txt                      for Windows users
#   bin\qxconf.exe, bin\qxini.exe   the commands
#   bin\libqxserver.dll             the server stand-in, beside the programs that load it
#   bin\qxini.dll                   the INI library
#   lib\qxconf\mod_qxconf.dll       the module, where qxconf.exe looks (..\lib\qxconf)
#   lib\libqxini.dll.a, lib\libqxini.a, include\qxini\ini.h,
#   lib\cmake\qxini\, lib\pkgconfig\qxini.pc   for programs built against the library
# The MinGW runtime is linked in statically, so nothing else is needed.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "qxconf command, QX.Conf web server module and the qxini INI library")
set(CPACK_PACKAGE_FILE_NAME qxconf-${PROJECT_VERSION}-windows-x64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# A ZIP unpacks into one folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
install(FILES ${QX_PACKAGING_DIR}/windows/README.txt DESTINATION .)
