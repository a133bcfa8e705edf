# libFuzzer targets of the INI file and the logger's configuration file (clang, -DLUMO_FUZZ=ON).
if(LUMO_FUZZ)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
endif()
