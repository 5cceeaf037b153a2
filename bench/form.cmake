# benchmarks: the window
quorvel_add_bench(bench_startup LIBS quorvel_forms quorvel_ui)
quorvel_add_bench(bench_clocklag LIBS quorvel_forms quorvel_ui quorvel_locale)
