# tests: wait
quorvel_add_test(tst_boundedwait LIBS quorvel_wait)
