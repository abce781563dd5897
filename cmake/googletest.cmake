# GoogleTest: Debian's packaged build natively; for a cross build, compiled
# from Debian's googletest sources with the cross compiler.
if(CMAKE_CROSSCOMPILING)
  set(QX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its own code is not ours to keep free of warnings.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
else()
  find_package(GTest REQUIRED)
endif()

# qx_add_test(name sources... [LABELS label...]): a GoogleTest executable run
# from the build folder. Natively ctest lists and runs each test case on its
# own; a cross build runs each executable as one test, since under wine a
# process start costs seconds.
include(GoogleTest)
function(qx_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  set(properties TIMEOUT 600)
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    # Listing the cases runs the executable once after each build; a
    # sanitizer build starts slowly, hence the generous time for it.
    gtest_discover_tests(${name} EXTRA_ARGS --gtest_brief=1
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES ${properties})
  endif()
endfunction()
