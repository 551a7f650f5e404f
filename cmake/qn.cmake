# Project-wide compile rules and the small helpers every subsystem uses.

# Several results must match bit for bit: no contraction, no fast math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(QN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  add_compile_definitions(QN_SANITIZE=1)
endif()

if(QN_TSAN)
  if(QN_SANITIZE OR QN_FUZZ)
    message(FATAL_ERROR "QN_TSAN cannot be combined with QN_SANITIZE or QN_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer
                      # GCC-only warning names in pragmas are not clang's concern.
                      $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CXX_COMPILER_ID:Clang>>:-Wno-unknown-warning-option>)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QN_TSAN=1)
endif()

if(QN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QN_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Libraries get the fuzzer's coverage without its main; each target in
  # fuzz/ links the fuzzer itself. Any report stops the run so the fuzzer sees it.
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize-recover=undefined,float-cast-overflow>
                      -fno-omit-frame-pointer -gline-tables-only
                      # GCC-only warning names in pragmas are not clang's concern.
                      $<$<COMPILE_LANGUAGE:C,CXX>:-Wno-unknown-warning-option>)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  add_compile_definitions(QN_FUZZ=1)
endif()

# Adds every immediate child folder of the current source folder that has a
# CMakeLists.txt, in name order, so subsystems plug in without a shared list.
# qn_add_children(SKIP a b) leaves out the named folders.
function(qn_add_children)
  cmake_parse_arguments(A "" "" "SKIP" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child IN_LIST A_SKIP)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Every test has a time limit, so a hung one fails alone instead of holding
# CI until its own limit. Generous, since a limit only has to end a hang: the
# slowest unit test takes 16 s and the slowest end-to-end one 53 s on a loaded
# eight-core machine, and a two-core one under load takes several times that.
# A test that needs more says TIMEOUT seconds.
set(QN_UNIT_TIMEOUT 300)
# A test that starts the program, or waits for a window, many times over.
set(QN_E2E_TIMEOUT 900)
# The sanitisers make the slowest tests up to ten times slower (multi-threaded
# ones on few cores most): every limit, a test's own too, grows with them.
set(QN_TIMEOUT_SCALE 1)
if(QN_FUZZ OR QN_SANITIZE)
  set(QN_TIMEOUT_SCALE 3)
elseif(QN_TSAN)
  set(QN_TIMEOUT_SCALE 5)
endif()
math(EXPR QN_UNIT_TIMEOUT "${QN_UNIT_TIMEOUT} * ${QN_TIMEOUT_SCALE}")
math(EXPR QN_E2E_TIMEOUT "${QN_E2E_TIMEOUT} * ${QN_TIMEOUT_SCALE}")

# The test's own limit (seconds, grown with the sanitisers) when it names
# one, else the default given.
function(qn_set_timeout name own default)
  if(own)
    math(EXPR limit "${own} * ${QN_TIMEOUT_SCALE}")
  else()
    set(limit ${default})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
endfunction()

# qn_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ARGS ...] [TIMEOUT s])
# One GoogleTest binary registered as one CTest test of the same name.
# Tests without a label are unit tests; label slow or windowed ones. The
# target qn_unit_tests builds every unit test and nothing else.
function(qn_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  # The code under test is the libraries', built as configured; a test file's
  # own code runs little, and at -O1 its assertions compile in half the time.
  target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:Release>:-O1>)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  else()
    set_tests_properties(${T_NAME} PROPERTIES LABELS unit)
    add_dependencies(qn_unit_tests ${T_NAME})
  endif()
  if("e2e" IN_LIST T_LABELS)
    qn_set_timeout(${T_NAME} "${T_TIMEOUT}" ${QN_E2E_TIMEOUT})
  else()
    qn_set_timeout(${T_NAME} "${T_TIMEOUT}" ${QN_UNIT_TIMEOUT})
  endif()
endfunction()

# qn_window_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [SCREEN WxHxD])
# A GoogleTest binary that drives the program in a real window, labelled e2e
# so the sanitizer pass of the unit tests leaves it out. Each runs on an Xvfb
# of its own (x_server_run), on a display number the server chose itself, so
# window tests run side by side; without Xvfb they run as they are and skip.
# The screen is 1280x800x24 unless SCREEN says otherwise.
function(qn_window_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;SCREEN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x800x24)
  endif()
  find_program(XVFB Xvfb)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qn_x_display_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE QUORREN_PATH="$<TARGET_FILE:quorren>")
  add_dependencies(${T_NAME} quorren x_server_run)
  if(XVFB)
    add_test(NAME ${T_NAME} COMMAND x_server_run ${XVFB} --screen ${T_SCREEN} $<TARGET_FILE:${T_NAME}>
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS e2e)
  qn_set_timeout(${T_NAME} "${T_TIMEOUT}" ${QN_E2E_TIMEOUT})
endfunction()

# qn_bench(NAME name SOURCES ... LIBS ...)
function(qn_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# A link to a qn_ library that this configuration does not define only shows
# at link time, as a missing -lqn_...: found here, at configure time, so a
# build without the tests or the benchmarks is checked cheaply.
function(qn_check_links)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(missing "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
        get_target_property(libs ${t} ${prop})
        if(NOT libs)
          continue()
        endif()
        string(REGEX REPLACE "[$<>:,]" ";" names "${libs}")
        foreach(n IN LISTS names)
          if(n MATCHES "^qn_[A-Za-z0-9_]+$" AND NOT TARGET ${n})
            list(APPEND missing "${t} -> ${n}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "links to libraries this configuration does not build:\n  ${text}")
  endif()
endfunction()

find_package(Threads REQUIRED)
