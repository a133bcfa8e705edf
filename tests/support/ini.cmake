# The INI file reader and writer.
lumo_add_gtest(ini_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_test.cpp
    LIBS lumo_support)
