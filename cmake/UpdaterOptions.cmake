# Compile options shared by every target of ours, on both builds.

add_compile_options(-Wall -Wextra -Werror)

# Sources are UTF-8; the system's texts are GBK bytes at run time. clang cannot
# re-encode literals, which only the fuzz build uses and which needs no texts.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-finput-charset=UTF-8 -fexec-charset=GBK)
endif()

if(WIN32)
    add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(UPDATER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(UPDATER_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
