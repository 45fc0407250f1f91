# The Speaker page, part of the product sheet's library (sheet.cmake), and its tests.
set(MIXER_SPEAKER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qvk7_page_settings.cpp)

kestrune_test(mixer_speaker_test SOURCES tests/speaker_page_test.cpp tests/devices_wav_files.cpp ${MIXER_APP_SOURCES}
              LIBS mixer_sheet pf_machine pf_dsound pf_mmdevapi QV1724SA)
target_include_directories(mixer_speaker_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_dependencies(mixer_speaker_test QV1724ht MMDevApi msimg32 mixer_test_sound)
kestrune_add_resources(mixer_speaker_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
