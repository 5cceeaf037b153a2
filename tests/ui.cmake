# tests: ui, locale and the window's design
target_sources(quorvel_testsupport PRIVATE support/MessageBoxAnswerer.h support/MessageBoxAnswerer.cpp)
quorvel_add_test(tst_displayform LIBS quorvel_locale)
quorvel_add_test(tst_errors LIBS quorvel_ui)
quorvel_add_test(tst_design LIBS quorvel_forms quorvel_ui quorvel_resources Qt6::Network)
