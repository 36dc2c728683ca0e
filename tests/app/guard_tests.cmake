# Tests of the press guard (included from tests/app/CMakeLists.txt).
if(TARGET gearyard_app_guard AND NOT TARGET test_app_guard)
  add_executable(test_app_guard ${CMAKE_CURRENT_LIST_DIR}/click_tester_test.cpp)
  target_link_libraries(test_app_guard PRIVATE gearyard_app_guard GTest::gtest_main)
  gtest_discover_tests(test_app_guard TEST_PREFIX "AppGuard." DISCOVERY_TIMEOUT 60)
endif()
