# The product sheet with the Speaker and Misc pages it holds (they reach the sheet's player,
# channel and settings-file commands, so they live in one library with it).
add_library(mixer_sheet STATIC qvk7_sheet.cpp ${MIXER_SPEAKER_SOURCES} ${MIXER_MISC_SOURCES})
target_include_directories(mixer_sheet PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_sheet PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_sheet PUBLIC mixer_pages mixer_devices mixer_settings mixer_model mixer_localize
                      mixer_core skin_u pf_mfc_u QVKestruneht)
