# shop_library(NAME [DEPS ...]): one static library from the .cpp files of the
# current folder, linked to the given libraries of the layers below it.
function(shop_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(shop_${name} STATIC ${sources})
  target_include_directories(shop_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(shop_${name} PUBLIC ${ARGN})
  endif()
endfunction()

# shop_program(NAME): the program in the current folder as the library
# shop_NAME (every .cpp but main.cpp, so tests link its logic) and the
# executable NAME, a thin main.cpp over it.
function(shop_program name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(shop_${name} STATIC ${sources})
  target_include_directories(shop_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(shop_${name} PUBLIC shop_app)
  add_executable(exe_${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  set_target_properties(exe_${name} PROPERTIES OUTPUT_NAME ${name})
  target_link_libraries(exe_${name} PRIVATE shop_${name})
  install(TARGETS exe_${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY SHOP_EXECUTABLES exe_${name})
endfunction()
