# updater_add_test(NAME SOURCES ... [LIBS ...] [WIN32_ONLY] [NATIVE_ONLY] [GUI])
# One GoogleTest executable, registered as one ctest test. On the win32 build
# ctest runs it under Wine through the cross-compiling emulator.
function(updater_add_test name)
    cmake_parse_arguments(T "WIN32_ONLY;NATIVE_ONLY;GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_WIN32_ONLY AND NOT WIN32)
        return()
    endif()
    if(T_NATIVE_ONLY AND WIN32)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "UPDATER_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;UPDATER_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        LABELS "${T_LABELS}")
    if(T_GUI)
        # Windows on the one Xvfb display must not overlap while a test reads pixels.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
    endif()
endfunction()

# updater_add_fuzzer(NAME SOURCES ... [LIBS ...]): a libFuzzer target; scripts/test
# runs each one for a bounded time from the corpus folder of the same name.
function(updater_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
