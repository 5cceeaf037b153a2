# tests: time
quorvel_add_test(tst_datetime)
quorvel_add_test(tst_servertime)
quorvel_add_test(tst_settable)
quorvel_add_test(tst_clockhelper)
