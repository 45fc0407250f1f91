# The wave path: the card's sample format, the DMA channels, the wave streams and the wave miniport.
target_sources(qv1724ht_code PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dma_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_miniport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_stream.cpp
)

kestrune_test(qv1724ht_wave_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/sample_convert_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_asio_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_filter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_miniport_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_play_test.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client)
target_include_directories(qv1724ht_wave_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

kestrune_test(qv1724ht_wave_user_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_user_path_test.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client)
target_include_directories(qv1724ht_wave_user_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
