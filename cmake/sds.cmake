# Helpers shared by the folders of the project.

# sds_core_only(TARGET) keeps widgets and GUI classes out of TARGET and of
# every target that links it, unless that target calls sds_allow_widgets: a
# folder searched before Qt's headers holds stand-ins for QtWidgets and QtGui
# that stop the compile with a message.
function(sds_core_only target)
  target_include_directories(${target} BEFORE PUBLIC
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:SDS_WIDGETS>>>:${CMAKE_SOURCE_DIR}/cmake/corelayer>)
endfunction()

# sds_allow_widgets(TARGET...) marks targets of the screens, the print
# library, the host side and the screen tools, which may use QtGui and QtWidgets.
function(sds_allow_widgets)
  foreach(t ${ARGN})
    set_target_properties(${t} PROPERTIES SDS_WIDGETS TRUE)
  endforeach()
endfunction()

# sds_add_test(NAME SOURCES... [WIDGETS]) adds one GoogleTest executable run by ctest.
# WIDGETS links the screens layer and runs the test with the offscreen platform.
function(sds_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE sdsui sdscore sdstestsupport GTest::gtest GTest::gmock Qt6::Test ${T_LIBS})
    sds_allow_widgets(${name})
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
