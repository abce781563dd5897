# The sources of a library folder: every src/**/*.cpp outside src/platform,
# plus the platform files of the platform being built for: the shared ones in
# src/platform and the *_win.cpp or *_posix.cpp ones.
function(qx_folder_sources out)
  file(GLOB_RECURSE common CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  list(FILTER common EXCLUDE REGEX "/src/platform/")
  file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*.cpp)
  if(WIN32)
    list(FILTER platform EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER platform EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${out} ${common} ${platform} PARENT_SCOPE)
endfunction()
