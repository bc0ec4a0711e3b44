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

# shop_executables(): every subfolder of the current folder that holds a
# main.cpp becomes an executable named after the folder (an optional
# NAME file in the folder gives another name), linked to the whole library.
# The targets are listed in the global property SHOP_EXECUTABLES.
function(shop_executables)
  file(GLOB subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${subdirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/main.cpp)
      get_filename_component(exe ${dir} NAME)
      if(EXISTS ${dir}/NAME)
        file(STRINGS ${dir}/NAME exe LIMIT_COUNT 1)
      endif()
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
      set(target exe_${exe})
      string(MAKE_C_IDENTIFIER ${target} target)
      add_executable(${target} ${sources})
      set_target_properties(${target} PROPERTIES OUTPUT_NAME ${exe})
      target_link_libraries(${target} PRIVATE shop_all)
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      set_property(GLOBAL APPEND PROPERTY SHOP_EXECUTABLES ${target})
    endif()
  endforeach()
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
