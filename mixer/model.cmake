# The mixer model, its Windows binding and the product mixer, and the application object.
add_library(mixer_model STATIC generic_mixer.cpp mixer_control.cpp wss_mixer.cpp qvk7_mixer.cpp filter_in_effect.cpp)
target_include_directories(mixer_model PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_model PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_model PUBLIC pf_mfc_u pf_winmm)
# The mixers' settings-file operations are in the settings file's library (settings.cmake).
target_link_libraries(mixer_model PUBLIC mixer_settings)

# The application object's sources and what they link: the product sheet (sheet.cmake) and below.
set(MIXER_APP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qvk7_mixer_app.cpp ${CMAKE_CURRENT_SOURCE_DIR}/command_line_ex.cpp)
set(MIXER_APP_LIBS mixer_sheet mixer_model mixer_localize mixer_core skin_u pf_mfc_u QVKestruneht)

kestrune_test(mixer_model_test SOURCES tests/model_generic_mixer_test.cpp LIBS mixer_model)
kestrune_test(mixer_binding_test SOURCES tests/model_binding_test.cpp LIBS mixer_model pf_machine)
target_include_directories(mixer_binding_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
kestrune_add_resources(mixer_binding_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
add_dependencies(mixer_binding_test QV1724ht)

# Start-up of the program (KestruneMixer, sheet.cmake) started as a process; the test links none of
# the framework itself: each process has its own.
kestrune_test(mixer_startup_test SOURCES tests/model_startup_test.cpp LIBS pf_machine pf_user pf_winmm)
target_include_directories(mixer_startup_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport/include)
add_dependencies(mixer_startup_test KestruneMixer QV1724ht)
kestrune_test(mixer_app_parts_test SOURCES tests/model_app_parts_test.cpp ${MIXER_APP_SOURCES} LIBS ${MIXER_APP_LIBS})
target_include_directories(mixer_app_parts_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
