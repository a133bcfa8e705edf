# The status bar end to end: its buttons change Debian's fcitx 4's own state.
lumo_add_gtest(statusbar_fcitx_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusbar_fcitx_test.cpp
    LIBS lumo_controller_testing lumo_statusbar QT_MAIN)
