# Header-only Debian packages (CLI11, nlohmann-json) for the commands. A cross
# build does not search /usr/include, so only the named header folders are
# linked into one folder of the build, which the caller adds as a system include.
set(QX_HEADER_PACKAGES_ROOT /usr/include CACHE PATH "Where the CLI and nlohmann header folders are")

function(qx_header_packages out)
  set(folder ${CMAKE_BINARY_DIR}/third_party)
  file(MAKE_DIRECTORY ${folder})
  foreach(headers ${ARGN})
    if(NOT EXISTS ${QX_HEADER_PACKAGES_ROOT}/${headers})
      message(FATAL_ERROR "the commands need ${QX_HEADER_PACKAGES_ROOT}/${headers} (apt-get install libcli11-dev nlohmann-json3-dev)")
    endif()
    if(NOT EXISTS ${folder}/${headers})
      file(CREATE_LINK ${QX_HEADER_PACKAGES_ROOT}/${headers} ${folder}/${headers} SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
