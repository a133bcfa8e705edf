# Process start-up: the helpers in-process, and the real program (detaching, the per-display
# lock, the wait for fcitx) on the test's private bus.
lumo_add_gtest(startup_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_unit_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/startup_process_test.cpp
    LIBS lumo_app Qt::DBus
    QT_MAIN)
add_dependencies(startup_test lumoime-revidada lumo_translations)
target_compile_definitions(startup_test PRIVATE
    LUMO_PANEL_BINARY="$<TARGET_FILE:lumoime-revidada>"
    LUMO_ZH_CN_QM="${LUMO_ZH_CN_QM}")
