# The device utilities (DirectSound defaults, the 3D filter's speaker-setup channel, the Vista
# endpoints) and the speaker test sound: its player, the WAV reader and DirectSound's private
# device list.
add_library(mixer_devices STATIC wav_reader.cpp ds_private.cpp ds_playsound.cpp dsound_util.cpp speaker_channel.cpp)
target_include_directories(mixer_devices PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_devices PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_devices PUBLIC dsound pf_winmm pf_win32 pf_com PRIVATE pf_ks)

# "QVTest.wav", written at build time beside the modules, from where the setup installs it.
add_executable(mixer_make_test_sound make_test_sound.cpp)
set(MIXER_TEST_SOUND ${CMAKE_BINARY_DIR}/bin/QVTest.wav CACHE INTERNAL "the speaker test sound")
add_custom_command(OUTPUT ${MIXER_TEST_SOUND} COMMAND mixer_make_test_sound ${MIXER_TEST_SOUND}
                   DEPENDS mixer_make_test_sound COMMENT "Writing the speaker test sound QVTest.wav")
add_custom_target(mixer_test_sound ALL DEPENDS ${MIXER_TEST_SOUND})

kestrune_test(mixer_devices_playsound_test SOURCES tests/devices_playsound_test.cpp tests/devices_wav_reader_test.cpp
              tests/devices_wav_files.cpp
              LIBS mixer_devices pf_machine pf_dsound)
add_dependencies(mixer_devices_playsound_test QV1724ht mixer_test_sound)

kestrune_test(mixer_devices_utilities_test SOURCES tests/devices_utilities_test.cpp LIBS mixer_devices pf_machine)
add_dependencies(mixer_devices_utilities_test QV1724ht)

kestrune_test(mixer_devices_filter_channel_test SOURCES tests/devices_filter_channel_test.cpp
              LIBS mixer_devices pf_machine QV1724SA)
add_dependencies(mixer_devices_filter_channel_test QV1724ht)

# The Vista endpoints (Core Audio through COM), tested in the tests' own process and in a program
# that runs unelevated.
target_sources(mixer_devices PRIVATE audio_endpoints.cpp)
target_link_libraries(mixer_devices PUBLIC pf_core_audio_api)
kestrune_program(mixer_endpoints_program SOURCES tests/devices_endpoints_program.cpp
                 LIBS mixer_devices pf_user pf_dsound_devices pf_test_program_reports)
kestrune_test(mixer_devices_endpoints_test SOURCES tests/devices_endpoints_test.cpp tests/devices_wav_files.cpp
              LIBS mixer_devices pf_mmdevapi pf_machine pf_dsound pf_test_program_reports)
add_dependencies(mixer_devices_endpoints_test QV1724ht MMDevApi mixer_endpoints_program mixer_test_sound)
