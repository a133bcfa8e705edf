# The panel's receiver of engine messages, against the real controller on the private bus and
# the engine simulator over loopback.
lumo_add_gtest(engine_notify_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_notify_test.cpp
    LIBS lumo_controller_testing lumo_engine_sim QT_MAIN)
