# The Misc page, part of the product sheet's library (sheet.cmake).
set(MIXER_MISC_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qvk7_page_misc.cpp)

# The page in a product sheet with the application object, on a machine with the card's driver.
kestrune_test(mixer_misc_page_test SOURCES tests/misc_page_test.cpp ${MIXER_APP_SOURCES}
  LIBS mixer_sheet ${MIXER_APP_LIBS} pf_machine pf_riched)
kestrune_add_resources(mixer_misc_page_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
add_dependencies(mixer_misc_page_test QV1724ht QV1724SA riched20 msimg32)

# The panel (KestruneMixer, sheet.cmake) started as a process, reached as a person uses it; the test
# links none of the framework itself: each process has its own.
kestrune_test(mixer_misc_program_test SOURCES tests/misc_program_test.cpp LIBS pf_machine pf_user pf_winmm pf_comctl)
target_include_directories(mixer_misc_program_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport/include)
add_dependencies(mixer_misc_program_test KestruneMixer QV1724ht QVKestruneht riched20 msimg32)
