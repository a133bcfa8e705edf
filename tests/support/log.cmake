# The DeraraRad logger.
lumo_add_gtest(log_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/log_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_config_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_format_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_private_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_rotate_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_runtime_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/log_util_test.cpp
    LIBS lumo_support)
