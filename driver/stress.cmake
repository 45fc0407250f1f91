# Stress tests of the driver's life cycle on the virtual clock: many clients at once, ASIO hosts
# that go away mid-session, power transitions and card removal while streams run, settings kept
# across a stop. Each is bounded and deterministic.
if(NOT KESTRUNE_DRIVER_CORE OR NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/wave_miniport.cpp)
  return()
endif()

kestrune_test(qv1724ht_stress_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_asio_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_power_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_removal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_requests_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stress_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_miniports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_fixture.cpp
  LIBS qv1724ht_code pf_machine pf_card)
target_include_directories(qv1724ht_stress_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
