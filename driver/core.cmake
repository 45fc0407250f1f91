# Integrated once the hardware object and the PortCls services are in.
if(NOT KESTRUNE_DRIVER_CORE)
  return()
endif()
# Driver entry, the card table, the control device, the adapter object and the ASIO engine.
target_sources(qv1724ht_code PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/adapter_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adapter_interrupts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adapter_power.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adapter_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asio_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_entry.cpp
)

kestrune_test(qv1724ht_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/adapter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/api_end_to_end_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/control_device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/driver_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/driver_start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
  LIBS qv1724ht_code pf_machine pf_card QVKestruneht)
target_include_directories(qv1724ht_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
