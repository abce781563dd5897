# Header-only Debian packages (CLI11, nlohmann-json) for the commands, found
# through the CMake configs Debian installs. A cross build finds the host's
# configs too, but must not put the host's /usr/include before its own C library.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
find_package(CLI11 CONFIG REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
unset(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE)

# For a cross build, the packages' targets are narrowed to a build folder that
# links only their own header folders.
if(CMAKE_CROSSCOMPILING)
  set(QX_HEADER_PACKAGES_FOLDER ${CMAKE_BINARY_DIR}/third_party)
  file(MAKE_DIRECTORY ${QX_HEADER_PACKAGES_FOLDER})
  foreach(package IN ITEMS "CLI11::CLI11|CLI" "nlohmann_json::nlohmann_json|nlohmann")
    string(REPLACE "|" ";" package "${package}")
    list(GET package 0 target)
    list(GET package 1 headers)
    get_target_property(roots ${target} INTERFACE_INCLUDE_DIRECTORIES)
    list(GET roots 0 root)
    if(NOT EXISTS ${QX_HEADER_PACKAGES_FOLDER}/${headers})
      file(CREATE_LINK ${root}/${headers} ${QX_HEADER_PACKAGES_FOLDER}/${headers} SYMBOLIC COPY_ON_ERROR)
    endif()
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QX_HEADER_PACKAGES_FOLDER})
  endforeach()
endif()
