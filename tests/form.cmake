# tests: the commands on the real window
quorvel_add_test(tst_commands LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
quorvel_add_test(tst_spacing LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
