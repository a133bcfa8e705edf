# The main controller against the real kimpanel agent and a peer that behaves as fcitx, and the
# candidate scene it shows; all on the private bus and the offscreen platform.
add_library(lumo_controller_testing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/controller_peer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controller_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_standin.cpp)
target_include_directories(lumo_controller_testing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumo_controller_testing PUBLIC lumo_app lumo_test_fixtures
    GTest::gtest Qt::DBus Qt::Test)

lumo_add_gtest(controller_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_test.cpp
    LIBS lumo_controller_testing QT_MAIN)
lumo_add_gtest(controller_scene_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_scene_test.cpp
    LIBS lumo_controller_testing QT_MAIN)
# Debian's fcitx 4 as the peer, on its own Xvfb.
lumo_add_gtest(controller_fcitx_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_fcitx_test.cpp
    LIBS lumo_controller_testing QT_MAIN)
# Debian's fcitx5 as the peer, from its unpacked packages (skipped when they cannot be had).
lumo_add_gtest(controller_fcitx5_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_fcitx5_test.cpp
    LIBS lumo_controller_testing lumo_statusbar QT_MAIN TIMEOUT 120)
