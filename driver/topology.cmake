# The topology miniport: the card's mixer as a kernel-streaming filter.
target_sources(qv1724ht_code PRIVATE ${CMAKE_CURRENT_LIST_DIR}/topology_miniport.cpp)

if(TARGET pf_ks_client AND TARGET pf_machine)
  kestrune_test(qv1724ht_topology_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/topology_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/topology_descriptor_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/topology_property_test.cpp
    LIBS qv1724ht_code pf_machine pf_card pf_ks_client)
  target_include_directories(qv1724ht_topology_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
endif()
