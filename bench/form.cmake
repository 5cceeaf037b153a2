# benchmarks: the window
# Start-up children: the baselines link Qt Widgets alone, Quorvel's links what the program
# links, so each pays for the libraries it loads and no more.
qt_add_executable(startup_window startup_window.cpp FirstPaint.h)
target_link_libraries(startup_window PRIVATE Qt6::Widgets)
qt_add_executable(startup_quorvel startup_quorvel.cpp FirstPaint.h)
target_link_libraries(startup_quorvel PRIVATE quorvel_startup quorvel_forms quorvel_ui quorvel_clock)
quorvel_add_bench(bench_startup)
add_dependencies(bench_startup startup_window startup_quorvel)
quorvel_add_bench(bench_clocklag LIBS quorvel_forms quorvel_ui quorvel_locale)
