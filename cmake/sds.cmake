# Helpers shared by the folders of the project.

# sds_glob(OUT DIR...) collects the .cpp files of the given folders (not recursive).
function(sds_glob out)
  set(files)
  foreach(d ${ARGN})
    file(GLOB f CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND files ${f})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A file under src/ belongs to the screens layer when it lives in a screens
# folder, or when its name starts with "frm" or ends in "_ui.cpp".
function(sds_is_ui file out)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^frm" OR name MATCHES "_ui\\.cpp$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# sds_add_test(NAME SOURCES... [WIDGETS]) adds one GoogleTest executable run by ctest.
# WIDGETS links the screens layer and runs the test with the offscreen platform.
function(sds_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE sdsui sdscore sdstestsupport GTest::gtest GTest::gmock Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE SDS_TEST_WIDGETS=1)
  else()
    target_link_libraries(${name} PRIVATE sdscore sdstestsupport GTest::gtest GTest::gmock ${T_LIBS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDS_SOURCE_DIR=${CMAKE_SOURCE_DIR};SDS_BIN_DIR=${SDS_BIN_DIR}"
    TIMEOUT 600)
  add_dependencies(${name} sds_runtime)
endfunction()
