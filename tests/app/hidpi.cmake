# The panel where the desktop sets Xft.dpi: the candidate window's scale and place, and the 2x
# images in the status bar and the candidate window, read back from the X server.
foreach(dpi 144 192)
    lumo_add_gtest(hidpi_dpi${dpi}_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/hidpi_test.cpp
        LIBS lumo_controller_testing QT_MAIN)
    target_compile_definitions(hidpi_dpi${dpi}_test PRIVATE LUMO_XFT_DPI=${dpi}
        LUMO_SKINS_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data/skins/")
endforeach()
