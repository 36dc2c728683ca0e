# Tests of the orbit camera (included from tests/machine/CMakeLists.txt).
if(TARGET gearyard_machine_camera AND NOT TARGET test_machine_camera)
  add_executable(test_machine_camera ${CMAKE_CURRENT_LIST_DIR}/orbit_camera_test.cpp)
  target_link_libraries(test_machine_camera PRIVATE gearyard_machine_camera GTest::gtest_main)
  if(TARGET gearyard_physics)
    target_compile_definitions(test_machine_camera PRIVATE GEARYARD_HAVE_PHYSICS)
  endif()
  gtest_discover_tests(test_machine_camera TEST_PREFIX "MachineCamera." DISCOVERY_TIMEOUT 60)
endif()
