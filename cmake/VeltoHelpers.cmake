# velto_library(<name> [DEPS <names>...] [SYSTEM_DEPS <targets>...] [EXCLUDE <files>...])
#   Builds every .cpp below the calling folder (subfolders included) into the
#   static library velto_<name>. Headers are included from src/
#   ("json/reader.h"). DEPS are other libraries by short name ("json");
#   one that is not built (VELTO_ONLY) is skipped.
function(velto_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(NOT sources)
    return()  # a library whose first file is not written yet
  endif()
  add_library(velto_${name} STATIC ${sources})
  target_include_directories(velto_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(velto_${name} PUBLIC "$<TARGET_NAME_IF_EXISTS:velto_${dep}>")
  endforeach()
  if(ARG_SYSTEM_DEPS)
    target_link_libraries(velto_${name} PUBLIC ${ARG_SYSTEM_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELTO_LIBRARIES velto_${name})
endfunction()

# tests/<name>/: every *_test.cpp below it becomes part of one GoogleTest
# binary, velto_<name>_tests, registered with ctest. A folder with its own
# CMakeLists.txt takes charge of itself instead.
function(velto_add_test_dir name)
  set(dir "${PROJECT_SOURCE_DIR}/tests/${name}")
  if(EXISTS "${dir}/CMakeLists.txt")
    add_subdirectory("${dir}" "${PROJECT_BINARY_DIR}/tests/${name}")
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT sources OR NOT TARGET velto_${name})
    return()
  endif()
  add_executable(velto_${name}_tests ${sources})
  target_link_libraries(velto_${name}_tests PRIVATE velto_${name} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND velto_${name}_tests)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
