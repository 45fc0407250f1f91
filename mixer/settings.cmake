# The mixer settings file (".kms"): its reader and writer of the hardware and control sections.
# The mixers' LoadSettings and SaveSettings are here too: the model's library and this one link each
# other.
add_library(mixer_settings STATIC settings_file.cpp mixer_settings_io.cpp)
target_include_directories(mixer_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_settings PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_settings PUBLIC mixer_model mixer_devices QVKestruneht)

kestrune_test(mixer_settings_test SOURCES tests/settings_file_test.cpp
              LIBS mixer_settings pf_machine pf_dsound)
add_dependencies(mixer_settings_test QV1724ht)
