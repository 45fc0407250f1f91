# ASIO sessions end to end: a program with the ASIO driver's two handles on the control device,
# the driver's own wave miniport and the simulated card on the machine clock.
kestrune_test(qv1724ht_asio_session_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/asio_session_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client)
target_include_directories(qv1724ht_asio_session_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

# The card's engines shared by wave streams, the ASIO engine and GSIF hosts.
kestrune_test(qv1724ht_engine_sharing_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/engine_sharing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client pf_gsif_host)
target_include_directories(qv1724ht_engine_sharing_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
