# The panel in long use: opened and closed again and again, the card pulled and put back under it,
# a week in the tray on the machine clock.
kestrune_test(mixer_reliability_test SOURCES tests/reliability_sheet_test.cpp LIBS mixer_widgets pf_machine)
target_include_directories(mixer_reliability_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_dependencies(mixer_reliability_test msimg32 QV1724ht)
kestrune_add_resources(mixer_reliability_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
