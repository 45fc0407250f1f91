# The product sheet's pages of mixer lines (Playback, Sources, Record) and its Digital page.
add_library(mixer_pages STATIC qvk7_pages.cpp qvk7_page_digital.cpp)
target_include_directories(mixer_pages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_pages PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_pages PUBLIC mixer_widgets mixer_model mixer_localize skin_u pf_mfc_u QVKestruneht)

kestrune_test(mixer_pages_test SOURCES tests/pages_mixer_test.cpp tests/pages_digital_test.cpp
  LIBS mixer_pages pf_machine)
target_include_directories(mixer_pages_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_dependencies(mixer_pages_test QV1724ht msimg32)
kestrune_add_resources(mixer_pages_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
