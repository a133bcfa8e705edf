# The panel's settings file moves between a Qt 5 build and a Qt 6 build: the file each build
# writes is kept in settings/, and every build reads both.
lumo_add_gtest(settings_move_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_move_test.cpp
    LIBS lumo_app
    QT_MAIN)
target_compile_definitions(settings_move_test PRIVATE
    LUMO_SETTINGS_FILES="${CMAKE_CURRENT_LIST_DIR}/settings"
    LUMO_SETTINGS_WRITTEN="${CMAKE_CURRENT_BINARY_DIR}")
