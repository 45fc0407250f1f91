# The card's hardware object: register, GPIO and DMA access, the buses behind the GPIO lines, the
# start-up sequences, the controls, the peak meters and the external-rate measurement.
target_sources(qv1724ht_code PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/card_buses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_engines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_hardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_record_view.cpp
)

kestrune_test(qv1724ht_hardware_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_bus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_dma_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_init_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hardware_measure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/card_clock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/port_space_test.cpp
  LIBS qv1724ht_code pf_machine pf_card)
target_include_directories(qv1724ht_hardware_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
