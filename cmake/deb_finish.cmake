# Run by CPack on the Debian packages it made (CPACK_POST_BUILD_SCRIPTS), for
# what CPack itself cannot do:
# - it writes a postinst and a postrm that call ldconfig into every package
#   with a shared object under /usr/lib, the module's folder included; libqxini0
#   activates the ldconfig trigger instead, and no other package needs either,
#   so they go (without a postrm, a removed package leaves no "rc" entry);
# - libqxini0's symbols file is made by dpkg-gensymbols from the packaged
#   library and packaging/debian/libqxini0.symbols: a symbol that has gone
#   fails (it would need a new soname), a new one gets this version.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name "${deb}" NAME)
  string(REGEX REPLACE "_.*" "" package "${file_name}")
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/finish/${package}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}/finish")
  execute_process(COMMAND "${CPACK_QX_DPKG_DEB}" --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      file(STRINGS "${tree}/DEBIAN/${script}" lines)
      list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
      if(lines)
        message(FATAL_ERROR "${file_name}: ${script} does more than call ldconfig: ${lines}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()

  if(package STREQUAL "libqxini0")
    execute_process(COMMAND "${CPACK_QX_DPKG_GENSYMBOLS}" -q -c1 -plibqxini0 -P${tree}
                            -v${CPACK_DEBIAN_PACKAGE_VERSION} -I${CPACK_QX_SYMBOLS_TEMPLATE} -O${tree}/DEBIAN/symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD "${tree}/DEBIAN/symbols" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  execute_process(COMMAND "${CPACK_QX_DPKG_DEB}" --root-owner-group --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
