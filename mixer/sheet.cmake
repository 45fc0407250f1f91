# The product sheet with the Speaker and Misc pages it holds (they reach the sheet's player,
# channel and settings-file commands, so they live in one library with it).
add_library(mixer_sheet STATIC qvk7_sheet.cpp ${MIXER_SPEAKER_SOURCES} ${MIXER_MISC_SOURCES})
target_include_directories(mixer_sheet PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_sheet PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_sheet PUBLIC mixer_pages mixer_devices mixer_settings mixer_model mixer_localize
                      mixer_core skin_u pf_mfc_u QVKestruneht)

# KestruneMixer: the mixer control panel, installed as "QVK7Mixer.exe" in the product's folder.
kestrune_program(KestruneMixer SOURCES qvk7_mixer_main.cpp ${MIXER_APP_SOURCES} LIBS ${MIXER_APP_LIBS})
kestrune_add_resources(KestruneMixer ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
add_dependencies(KestruneMixer mixer_test_sound)

# The pages ask the application object for what start-up learnt: its sources come along.
kestrune_test(mixer_sheet_test SOURCES tests/sheet_test.cpp ${MIXER_APP_SOURCES}
  LIBS ${MIXER_APP_LIBS} pf_mmdevapi pf_machine pf_dsound pf_riched QV1724SA)
target_include_directories(mixer_sheet_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_dependencies(mixer_sheet_test QV1724ht MMDevApi riched20 msimg32 mixer_test_sound)
kestrune_add_resources(mixer_sheet_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})

# The program as the setup installs it, started as a process.
kestrune_test(mixer_sheet_program_test SOURCES tests/sheet_program_test.cpp LIBS pf_machine pf_user pf_winmm)
target_include_directories(mixer_sheet_program_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport/include)
add_dependencies(mixer_sheet_program_test KestruneMixer KestruneAsioCpl QV1724ht mixer_test_sound)
