# The Misc page, part of the product sheet's library (sheet.cmake).
set(MIXER_MISC_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qvk7_page_misc.cpp)
