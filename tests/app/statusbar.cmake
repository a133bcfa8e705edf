# The status bar end to end: its buttons change Debian's fcitx 4's own state.
if(TARGET lumo_statusbar AND TARGET lumo_controller_testing)
    lumo_add_gtest(statusbar_fcitx_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/statusbar_fcitx_test.cpp
        LIBS lumo_controller_testing lumo_statusbar QT_MAIN)
endif()
