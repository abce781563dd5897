# The sources of a library folder: src/*.cpp plus the platform files of the
# platform being built for (src/platform/*_win.cpp or *_posix.cpp).
function(qx_folder_sources out)
  file(GLOB common CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(WIN32)
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*_win.cpp)
  else()
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*_posix.cpp)
  endif()
  set(${out} ${common} ${platform} PARENT_SCOPE)
endfunction()
