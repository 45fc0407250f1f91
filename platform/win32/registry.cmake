# The Win32 registry API (the registry part of advapi32) over the machine's hive.
# Included from platform/win32/CMakeLists.txt.
add_library(pf_win32_registry SHARED
  ${CMAKE_CURRENT_LIST_DIR}/src/advapi32_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/registry_view.cpp
)
target_include_directories(pf_win32_registry PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(pf_win32_registry PUBLIC pf_registry pf_base PRIVATE Threads::Threads)

kestrune_test(pf_win32_registry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/registry_test.cpp
  LIBS pf_win32_registry)
