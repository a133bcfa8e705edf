add_compile_options(-Wall -Wextra)

if(LUMO_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()
if(LUMO_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
    # Leak checking stays on; what the libraries beneath us keep until exit is named in
    # tests/sanitizers/lsan.supp, built into every program of this build.
    set(LUMO_LSAN_SUPP_FILE ${CMAKE_CURRENT_SOURCE_DIR}/tests/sanitizers/lsan.supp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMO_LSAN_SUPP_FILE})
    file(READ ${LUMO_LSAN_SUPP_FILE} LUMO_LSAN_SUPPRESSIONS)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/LumoSanitizerDefaults.cpp.in
        ${CMAKE_BINARY_DIR}/generated/LumoSanitizerDefaults.cpp @ONLY)
    add_library(lumo_sanitizer_defaults OBJECT
        ${CMAKE_BINARY_DIR}/generated/LumoSanitizerDefaults.cpp)
    link_libraries(lumo_sanitizer_defaults)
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
