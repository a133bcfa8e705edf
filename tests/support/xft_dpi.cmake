# The desktop's Xft.dpi read from the X resources' text.
lumo_add_gtest(xft_dpi_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xft_dpi_test.cpp
    LIBS lumo_support)
