# updater_add_test(NAME SOURCES ... [LIBS ...] [WIN32_ONLY] [NATIVE_ONLY] [GUI] [SERVERS])
# One GoogleTest executable, registered as one ctest test. On the win32 build
# ctest runs it under Wine through the cross-compiling emulator.
# SERVERS: the test needs the local update servers (updater_use_servers below).
function(updater_add_test name)
    cmake_parse_arguments(T "WIN32_ONLY;NATIVE_ONLY;GUI;SERVERS" "" "SOURCES;LIBS;LABELS" ${ARGN})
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
    if(T_SERVERS)
        updater_use_servers(${name})
    endif()
endfunction()

# updater_use_servers(TEST ...): the tests (added in the calling folder) run
# while nginx, vsftpd and the fault server of tests/servers run, one set per
# build tree, started before the first of them and stopped after the last.
# They find the servers through the file UPDATER_SERVERS_ENV names
# (tests/support/test_servers.h; docs/test-servers.md).
function(updater_use_servers)
    set(state ${CMAKE_BINARY_DIR}/servers)
    get_property(defined GLOBAL PROPERTY updater_servers_fixture)
    if(NOT defined)
        set_property(GLOBAL PROPERTY updater_servers_fixture ON)
        find_program(UPDATER_PYTHON3 python3 REQUIRED)
        set(script ${PROJECT_SOURCE_DIR}/tests/servers/test_servers.py)
        add_test(NAME update_servers_start COMMAND ${UPDATER_PYTHON3} ${script} start ${state})
        add_test(NAME update_servers_stop COMMAND ${UPDATER_PYTHON3} ${script} stop ${state})
        set_tests_properties(update_servers_start PROPERTIES FIXTURES_SETUP update_servers TIMEOUT 120)
        set_tests_properties(update_servers_stop PROPERTIES FIXTURES_CLEANUP update_servers TIMEOUT 60)
    endif()
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED update_servers)
        # no_proxy: a proxy set for the machine must not stand between a test and loopback.
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            UPDATER_SERVERS_ENV=${state}/servers.env no_proxy=127.0.0.1)
    endforeach()
endfunction()

# updater_add_fuzzer(NAME SOURCES ... [LIBS ...]): a libFuzzer target; scripts/test
# runs each one for a bounded time from the corpus folder of the same name.
function(updater_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
