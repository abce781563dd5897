# The manual pages qxconf(1) and qxini(1), made by help2man from the commands'
# own --help and --version (with each sub-command's --help), so that they say
# what the command says. Without help2man there are none (and lintian says so
# of the packages); a sanitizer build, which is not packaged, makes none either.
if(CMAKE_CXX_FLAGS MATCHES "sanitize")
  return()
endif()
find_program(QX_HELP2MAN help2man)
find_program(QX_GZIP gzip)
if(NOT QX_HELP2MAN OR NOT QX_GZIP)
  message(STATUS "help2man or gzip not found: no manual pages (apt-get install help2man)")
  return()
endif()

# The date on the pages is the date of the newest packaged release (the top of
# the changelog), not the day of the build, so a rebuild gives the same pages.
file(STRINGS ${QX_PACKAGING_DIR}/debian/changelog qx_changelog_dates REGEX "^ -- .*>  ")
list(GET qx_changelog_dates 0 qx_release_line)
string(REGEX REPLACE "^ -- .*>  " "" qx_release_date "${qx_release_line}")
execute_process(COMMAND date -d "${qx_release_date}" +%s OUTPUT_VARIABLE QX_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(qx_man_dir ${CMAKE_BINARY_DIR}/man)
set(qx_man_pages "")
# name, target, the one-line description of the page's NAME section
foreach(page "qxconf|qxconf|check a web server configuration that uses the mod_qxconf module"
             "qxini|qxini_command|read and edit INI files from the shell")
  string(REPLACE "|" ";" page "${page}")
  list(GET page 0 name)
  list(GET page 1 target)
  list(GET page 2 description)
  set(QX_MAN_NAME ${name})
  set(QX_MAN_PROGRAM $<TARGET_FILE:${target}>)
  configure_file(${QX_PACKAGING_DIR}/man/help2man-wrapper.sh.in ${qx_man_dir}/${name}.in @ONLY)
  file(GENERATE OUTPUT ${qx_man_dir}/wrapper/${name} INPUT ${qx_man_dir}/${name}.in
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_custom_command(
    OUTPUT ${qx_man_dir}/${name}.1.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QX_RELEASE_EPOCH} LC_ALL=C.UTF-8
            ${QX_HELP2MAN} --no-info --section=1 --name=${description} --output=${qx_man_dir}/${name}.1
            ${qx_man_dir}/wrapper/${name}
    COMMAND ${QX_GZIP} -9nf ${qx_man_dir}/${name}.1
    DEPENDS ${target} ${qx_man_dir}/wrapper/${name} ${QX_PACKAGING_DIR}/debian/changelog
    COMMENT "Manual page ${name}(1) from ${name} --help"
    VERBATIM)
  list(APPEND qx_man_pages ${qx_man_dir}/${name}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${qx_man_pages})
install(FILES ${qx_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(QX_MAN_PAGES ${qx_man_pages})
