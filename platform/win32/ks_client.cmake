# The kernel-streaming clients for user programs (properties, KsCreatePin, wave pins). Included from platform/win32/CMakeLists.txt.
add_library(pf_ks_client SHARED
  ${CMAKE_CURRENT_LIST_DIR}/src/ks_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ks_wave_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ksuser.cpp
)
target_include_directories(pf_ks_client PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(pf_ks_client PUBLIC pf_win32 pf_ks)
