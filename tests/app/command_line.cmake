# The program's command line, run as a process: help, version and refused options answer
# without starting a panel; the help and the manual page name the same files and environment.
lumo_add_gtest(command_line_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
    LIBS lumo_app Qt::Core
    QT_MAIN)
add_dependencies(command_line_test lumoime-revidada)
target_compile_definitions(command_line_test PRIVATE
    LUMO_PANEL_BINARY="$<TARGET_FILE:lumoime-revidada>"
    LUMO_MANUAL_PAGE="${LUMO_MANUAL_PAGE}")
