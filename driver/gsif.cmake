# GSIF: the card's published interface for GSIF hosts (the device interface with its two values,
# the requests, the stream on the play DMA and the per-period copy).
target_sources(qv1724ht_code PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gsif_interface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsif_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsif_stream.cpp
)

kestrune_test(qv1724ht_gsif_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/gsif_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/gsif_session_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client pf_gsif_host)
target_include_directories(qv1724ht_gsif_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
