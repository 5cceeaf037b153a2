# tests: the Windows build, run under Wine by scripts/windows --test. Only the tests that need
# no POSIX peer, and one that meets peers the Linux side starts (support/wine_peers.py).
target_sources(quorvel_testsupport PRIVATE support/MessageBoxAnswerer.h support/MessageBoxAnswerer.cpp)
quorvel_add_test(tst_datetime)
quorvel_add_test(tst_servertime)
quorvel_add_test(tst_settable)
quorvel_add_test(tst_displayform LIBS quorvel_locale)
quorvel_add_test(tst_errors LIBS quorvel_ui)
quorvel_add_test(tst_windows
    LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
quorvel_add_test(tst_windowlook
    LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
