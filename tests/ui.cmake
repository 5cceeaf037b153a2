# tests: ui, locale and the window's design
target_sources(quorvel_testsupport PRIVATE support/MessageBoxAnswerer.h support/MessageBoxAnswerer.cpp)
quorvel_add_test(tst_displayform LIBS quorvel_locale)
quorvel_add_test(tst_errors LIBS quorvel_ui quorvel_texts)
quorvel_add_test(tst_design LIBS quorvel_formtest)
quorvel_add_test(tst_keyboard LIBS quorvel_formtest)
quorvel_add_test(tst_appearance LIBS quorvel_formtest)
quorvel_add_test(tst_accessibility LIBS quorvel_formtest)
quorvel_add_test(tst_startup LIBS quorvel_startup quorvel_ui Qt6::Network)
# The program itself, started where no display can be reached.
target_compile_definitions(tst_startup PRIVATE QUORVEL_PROGRAM="$<TARGET_FILE:Quorvel>")
add_dependencies(tst_startup Quorvel)
# The real program on a private Xvfb and a headless weston, matched against its menu entry.
quorvel_add_test(tst_desktop)
target_compile_definitions(tst_desktop PRIVATE QUORVEL_PROGRAM="$<TARGET_FILE:Quorvel>"
    QUORVEL_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/data/${QUORVEL_APP_ID}.desktop"
    QUORVEL_HICOLOR="${PROJECT_SOURCE_DIR}/data/icons/hicolor")
add_dependencies(tst_desktop Quorvel)
