# The Chinese translation as built: its catalogue, and the controller under zh_CN against
# Debian's fcitx 4 running in that locale.
lumo_add_gtest(translation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_test.cpp
    LIBS lumo_controller_testing QT_MAIN)
add_dependencies(translation_test lumo_translations)
target_compile_definitions(translation_test PRIVATE
    LUMO_ZH_CN_QM="${LUMO_ZH_CN_QM}"
    LUMO_ZH_CN_TS="${PROJECT_SOURCE_DIR}/data/translations/zh_CN.ts")
