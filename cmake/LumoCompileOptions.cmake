add_compile_options(-Wall -Wextra)

if(LUMO_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()
if(LUMO_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
if(LUMO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LUMO_FUZZ needs clang: configure with CXX=clang++ CC=clang")
    endif()
    # Long runs may trade AddressSanitizer for speed (LUMO_FUZZ_SANITIZERS=undefined) and
    # replay the corpus they grew through a build with the default afterwards.
    set(LUMO_FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers of fuzz builds")
    add_compile_options(-fsanitize=fuzzer-no-link,${LUMO_FUZZ_SANITIZERS} -g)
    add_link_options(-fsanitize=${LUMO_FUZZ_SANITIZERS})
endif()

# Qt code generators for every target that asks for them.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)
