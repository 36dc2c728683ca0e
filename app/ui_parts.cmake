# The editor panel's press guard (included from app/CMakeLists.txt).
if(NOT TARGET gearyard_app_guard)
  add_library(gearyard_app_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/click_tester.cpp)
  target_include_directories(gearyard_app_guard PUBLIC ${GEARYARD_ROOT})
  target_link_libraries(gearyard_app_guard PUBLIC gearyard_core gearyard_input gearyard_ui)
endif()
