# Resources: compiled resource scripts carried by the modules that own them, and the layer's
# resource calls. Included from platform/win32/CMakeLists.txt.
#
#   kestrune_add_resources(<target> <script.rc> [DEPENDS files...])
# compiles the script at build time into the standard ".res" format and embeds it in the target
# (a program's or library's module). The script's folder and the layer's "winres.h" are the only
# include folders; DEPENDS names the files the script pulls in (bitmaps, icons) so that a change
# to one recompiles it. A module carries one script.
find_program(KESTRUNE_WINDRES NAMES x86_64-w64-mingw32-windres)
set(KESTRUNE_RC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/rc CACHE INTERNAL "the resource compiler's include folder")
set(KESTRUNE_RC_EMBED ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake CACHE INTERNAL "")

function(kestrune_add_resources target script)
  # FILE_ONLY: the resources are in the module's file (GetFileVersionInfo reads them) but the module
  # exports nothing for them, so a module whose exports are fixed keeps them.
  cmake_parse_arguments(KR "FILE_ONLY" "" "DEPENDS" ${ARGN})
  if(NOT KESTRUNE_WINDRES)
    message(FATAL_ERROR "No resource compiler: install binutils-mingw-w64-x86-64 (scripts/setup.sh does)")
  endif()
  get_target_property(carried ${target} KESTRUNE_RESOURCE_SCRIPT)
  if(carried)
    message(FATAL_ERROR "${target} already carries ${carried}: a module has one resource script")
  endif()
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(folder ${script} DIRECTORY)
  get_filename_component(name ${script} NAME)
  set_property(TARGET ${target} PROPERTY KESTRUNE_RESOURCE_SCRIPT ${name})
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${res}
    COMMAND ${KESTRUNE_WINDRES} --preprocessor=cpp --preprocessor-arg=-nostdinc
            --preprocessor-arg=-MD --preprocessor-arg=-MF --preprocessor-arg=${res}.d
            --preprocessor-arg=-MT --preprocessor-arg=${res}
            -DRC_INVOKED -I ${folder} -I ${KESTRUNE_RC_INCLUDE} -c 65001 -J rc -O res -i ${script} -o ${res}
    DEPENDS ${script} ${KR_DEPENDS}
    DEPFILE ${res}.d
    WORKING_DIRECTORY ${folder}
    COMMENT "Compiling the resource script ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DRES=${res} -DOUT=${cpp} -DSCRIPT=${name} -DFILE_ONLY=${KR_FILE_ONLY} -P ${KESTRUNE_RC_EMBED}
    DEPENDS ${res} ${KESTRUNE_RC_EMBED}
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} PROPERTY ENABLE_EXPORTS ON)  # the image function must be visible
  endif()
endfunction()

# The resource calls (kernel32's and user32's resource part, and version information).
add_library(pf_resources SHARED
  ${CMAKE_CURRENT_LIST_DIR}/src/ansi_code_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/crt_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_module_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources_version.cpp
)
target_include_directories(pf_resources PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(pf_resources PUBLIC pf_win32 pf_com pf_base PRIVATE ${CMAKE_DL_LIBS})

# A module with a resource script of every kind, loaded by name by the resource tests.
add_library(pf_resources_test_module MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/resource_module/module.cpp)
set_target_properties(pf_resources_test_module PROPERTIES CXX_VISIBILITY_PRESET hidden)
kestrune_add_resources(pf_resources_test_module ${CMAKE_CURRENT_LIST_DIR}/tests/resource_module/test_resources.rc
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/resource_module/four.bmp ${CMAKE_CURRENT_LIST_DIR}/tests/resource_module/app.ico
  ${CMAKE_CURRENT_LIST_DIR}/tests/resource_module/hand.cur)

kestrune_test(pf_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/resources_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/resource_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_template_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/version_info_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/crt_format_test.cpp
  LIBS pf_resources pf_machine)
add_dependencies(pf_resources_test pf_resources_test_module pf_com_test_server)
