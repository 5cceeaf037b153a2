# tests: clock
# The clock tests need a dbus-daemon and Linux capabilities.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(quorvel_testsupport PRIVATE
        support/ClockPrivilege.h support/ClockPrivilege.cpp
        support/TimedateStandIn.h support/TimedateStandIn.cpp
        support/PrivateBus.h support/PrivateBus.cpp
        support/PrivateSystemBus.h support/PrivateSystemBus.cpp
        support/ServiceManagerStandIn.h support/ServiceManagerStandIn.cpp
        support/RealTimedated.h support/RealTimedated.cpp
        support/StuckBus.h support/StuckBus.cpp
    )
    target_link_libraries(quorvel_testsupport PUBLIC Qt6::DBus)
    quorvel_add_test(tst_clock)
    # The real window against the real clock service, and against a bus that never answers.
    quorvel_add_test(tst_timedated
        LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
    quorvel_add_test(tst_stuckbus
        LIBS quorvel_forms quorvel_ui quorvel_net quorvel_locale quorvel_resources)
    # Not a test: the service manager stand-in for running timedated by hand.
    qt_add_executable(servicemanager_standin servicemanager_standin.cpp)
    target_link_libraries(servicemanager_standin PRIVATE quorvel_testsupport)
endif()
