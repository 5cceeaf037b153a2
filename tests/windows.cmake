# tests: the Windows build, run under Wine by scripts/windows --test. Only the tests that need
# no POSIX peer, and one that meets peers the Linux side starts (support/wine_peers.py).
target_sources(quorvel_testsupport PRIVATE support/MessageBoxAnswerer.h support/MessageBoxAnswerer.cpp)
quorvel_add_test(tst_datetime)
quorvel_add_test(tst_servertime)
quorvel_add_test(tst_settable)
quorvel_add_test(tst_clockhelper)
quorvel_add_test(tst_displayform LIBS quorvel_locale)
quorvel_add_test(tst_errors LIBS quorvel_ui)
quorvel_add_test(tst_windows
    LIBS quorvel_formtest)
# The real helper, started by the tests through the real confirmation.
add_dependencies(tst_windows QuorvelSetClock)
# Not a test: the window of a program started normally, for scripts/windows' window tests.
qt_add_executable(unelevated_driver WIN32 unelevated_driver.cpp)
target_link_libraries(unelevated_driver PRIVATE quorvel_testsupport
    quorvel_startup quorvel_forms quorvel_ui quorvel_clock)
add_dependencies(unelevated_driver QuorvelSetClock)
quorvel_add_test(tst_windowlook
    LIBS quorvel_formtest)
