# Third-party libraries: GoogleTest, Google Benchmark, libcurl and libsodium.
# Built or found before our compile options apply, so their warnings are theirs.

if(CMAKE_CROSSCOMPILING AND WIN32)
    # Debian ships GoogleTest only as sources for other targets.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

    # The static libcurl that scripts/setup cross-builds from Debian's source.
    set(UPDATER_DEPS "/opt/updater-deps" CACHE PATH "Where scripts/setup puts cross-built libraries")
    set(curl_root ${UPDATER_DEPS}/curl-i686-w64-mingw32)
    if(NOT EXISTS ${curl_root}/lib/libcurl.a)
        message(FATAL_ERROR "No cross-built libcurl in ${curl_root}: run scripts/setup")
    endif()
    add_library(CURL::libcurl STATIC IMPORTED)
    set_target_properties(CURL::libcurl PROPERTIES
        IMPORTED_LOCATION ${curl_root}/lib/libcurl.a
        INTERFACE_INCLUDE_DIRECTORIES ${curl_root}/include
        INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
        INTERFACE_LINK_LIBRARIES "bcrypt;advapi32;crypt32;ws2_32")

    # The static libsodium from the same place: release signatures and hashes.
    set(sodium_root ${UPDATER_DEPS}/sodium-i686-w64-mingw32)
    if(NOT EXISTS ${sodium_root}/lib/libsodium.a)
        message(FATAL_ERROR "No cross-built libsodium in ${sodium_root}: run scripts/setup")
    endif()
    add_library(Sodium::sodium STATIC IMPORTED)
    set_target_properties(Sodium::sodium PROPERTIES
        IMPORTED_LOCATION ${sodium_root}/lib/libsodium.a
        INTERFACE_INCLUDE_DIRECTORIES ${sodium_root}/include
        INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
        INTERFACE_LINK_LIBRARIES advapi32)

    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
else()
    find_package(GTest REQUIRED)
    find_package(CURL REQUIRED)
    # Debian's libsodium-dev, found through its pkg-config file.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
    add_library(Sodium::sodium ALIAS PkgConfig::SODIUM)
    if(UPDATER_BENCH)
        find_package(benchmark REQUIRED)
        find_package(ZLIB REQUIRED)
    endif()
endif()
