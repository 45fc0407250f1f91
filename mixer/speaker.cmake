# The Speaker page, part of the product sheet's library (sheet.cmake).
set(MIXER_SPEAKER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qvk7_page_settings.cpp)
