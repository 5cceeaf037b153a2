# tests: the commands on the real window
quorvel_add_test(tst_commands LIBS quorvel_formtest)
quorvel_add_test(tst_spacing LIBS quorvel_formtest)
