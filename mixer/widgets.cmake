# The mixer widgets: the observer side of a control on skinned buttons, a MUX's column of radio
# buttons and the volume slider with balance and level bars; the generic mixer page and sheet.
add_library(mixer_widgets STATIC mixer_button.cpp mixer_mux_control.cpp audio_slider.cpp mixer_slider_ex.cpp
  mixer_property_page.cpp mixer_property_sheet.cpp)
target_include_directories(mixer_widgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mixer_widgets PUBLIC _UNICODE UNICODE)
target_link_libraries(mixer_widgets PUBLIC mixer_model mixer_localize skin_u)

kestrune_test(mixer_widgets_test
  SOURCES tests/widgets_button_test.cpp tests/widgets_slider_test.cpp tests/widgets_sheet_test.cpp
  LIBS mixer_widgets pf_machine)
add_dependencies(mixer_widgets_test msimg32)
kestrune_add_resources(mixer_widgets_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})

# The generic sheet over the Windows binding: the machine's mixer device and a stand-in with meters.
kestrune_test(mixer_widgets_device_test SOURCES tests/widgets_device_test.cpp LIBS mixer_widgets pf_machine)
target_include_directories(mixer_widgets_device_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
add_dependencies(mixer_widgets_device_test msimg32 QV1724ht)
kestrune_add_resources(mixer_widgets_device_test ${MIXER_RESOURCE_SCRIPT} DEPENDS ${MIXER_RESOURCE_DEPENDS})
