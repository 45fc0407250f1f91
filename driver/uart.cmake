# The MIDI UART miniport of the 0x5A2F board.
target_sources(qv1724ht_code PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uart_miniport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uart_stream.cpp
)

if(TARGET pf_machine AND KESTRUNE_DRIVER_CORE)
  kestrune_test(qv1724ht_uart_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/uart_test.cpp
    LIBS qv1724ht_code pf_machine pf_card)
  target_include_directories(qv1724ht_uart_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
endif()
