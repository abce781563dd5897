# Install-time half of qxini.pc (see install.cmake): fills in the prefix for the
# prefix this install goes to, then installs the file.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
  string(REGEX REPLACE "/+$" "" QXINI_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX REPLACE "/+$" "" relative "${QXINI_PC_RELATIVE_PREFIX}")
  set(QXINI_PC_PREFIX "\${pcfiledir}/${relative}")
endif()
# A folder of this install's own: installs to other places may run at once.
string(MD5 install_id "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
get_filename_component(folder "${QXINI_PC_TEMPLATE}" DIRECTORY)
set(made "${folder}/pc-install-${install_id}/qxini.pc")
configure_file("${QXINI_PC_TEMPLATE}" "${made}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QXINI_PC_DESTINATION}" TYPE FILE FILES "${made}")
