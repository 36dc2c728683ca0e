# The orbit camera (included from machine/CMakeLists.txt).
if(NOT TARGET gearyard_machine_camera)
  add_library(gearyard_machine_camera STATIC ${CMAKE_CURRENT_LIST_DIR}/orbit_camera.cpp)
  target_include_directories(gearyard_machine_camera PUBLIC ${GEARYARD_ROOT})
  target_link_libraries(gearyard_machine_camera PUBLIC gearyard_core gearyard_input gearyard_ui)
  # The ground test casts into the physics world when there is one.
  if(TARGET gearyard_physics)
    target_link_libraries(gearyard_machine_camera PUBLIC gearyard_physics)
    target_compile_definitions(gearyard_machine_camera PRIVATE GEARYARD_HAVE_PHYSICS)
  endif()
endif()
