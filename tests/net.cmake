# tests: net
target_sources(quorvel_testsupport PRIVATE
    support/LoopbackAddress.h
    support/ScriptedTimeServer.h support/ScriptedTimeServer.cpp
    support/SilentListener.h support/SilentListener.cpp
    support/XinetdTimeService.h support/XinetdTimeService.cpp
)
quorvel_add_test(tst_nmtime LIBS quorvel_net)
quorvel_add_test(tst_timepeers LIBS quorvel_net)
quorvel_add_test(tst_lookup LIBS quorvel_net)
