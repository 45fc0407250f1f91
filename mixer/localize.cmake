# Localisation: the user-interface language, the language files and the program's string tables.
add_library(mixer_localize STATIC localize.cpp)
target_include_directories(mixer_localize PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_localize PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_localize PUBLIC pf_mfc_u)

# The program's resource script with everything it pulls in, for every module that carries it
# (the program, and the tests and harnesses that need its strings):
#   kestrune_add_resources(<target> ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
file(GLOB MIXER_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
set(MIXER_RESOURCE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/KestruneMixer.rc CACHE INTERNAL "the mixer's resource script")
set(MIXER_RESOURCE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resource.h ${MIXER_RESOURCE_FILES}
    ${PROJECT_SOURCE_DIR}/driver/include/product_version.rc
    CACHE INTERNAL "the files the mixer's resource script pulls in")

kestrune_test(mixer_localize_test SOURCES tests/localize_test.cpp LIBS mixer_localize pf_machine)
kestrune_add_resources(mixer_localize_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
