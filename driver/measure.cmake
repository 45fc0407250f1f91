# The external-rate measurement end to end: the started driver with its wave miniport, the card's
# record engine on the machine clock, and a recording through the wave filter at the same time.
kestrune_test(qv1724ht_measure_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/measure_end_to_end_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
  LIBS qv1724ht_code pf_machine pf_card pf_ks_client)
target_include_directories(qv1724ht_measure_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
