# The mixer model, its Windows binding and the product mixer, and (later) the application object.
add_library(mixer_model STATIC generic_mixer.cpp mixer_control.cpp)
target_include_directories(mixer_model PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_model PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_model PUBLIC pf_mfc_u pf_winmm)

kestrune_test(mixer_model_test SOURCES tests/model_generic_mixer_test.cpp LIBS mixer_model)
