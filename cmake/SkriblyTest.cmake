# skribly_add_test(NAME <target> SOURCES ... LIBS ... [WIDGETS] [LABELS ...])
# One GoogleTest binary per source folder, whose name labels each of its tests (scripts/test runs
# some binaries' tests alone with ctest -L). Tests run under Qt's offscreen platform; WIDGETS gives
# the binary a QApplication instead of a QGuiApplication.
function(skribly_add_test)
  cmake_parse_arguments(T "WIDGETS" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WIDGETS)
    set(main ${PROJECT_SOURCE_DIR}/tests/support/main_widgets.cpp)
    set(qt Qt6::Widgets)
  else()
    set(main ${PROJECT_SOURCE_DIR}/tests/support/main_gui.cpp)
    set(qt Qt6::Gui)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${main})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${qt} Qt6::Test GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    SKRIBLY_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    SKRIBLY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS};${T_NAME}")
endfunction()
