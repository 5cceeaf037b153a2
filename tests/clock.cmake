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
        support/BusWire.h support/BusWire.cpp
    )
    target_link_libraries(quorvel_testsupport PUBLIC Qt6::DBus)
    quorvel_add_test(tst_clock)
    # The real window against the real clock service, and against a bus that never answers.
    quorvel_add_test(tst_timedated
        LIBS quorvel_formtest)
    quorvel_add_test(tst_stuckbus
        LIBS quorvel_formtest)
    # The password prompt for real: polkitd, pkttyagent and timedated with a library that
    # records the clock changes it is asked for instead of making them.
    enable_language(C)
    add_library(quorvel_clockrecorder MODULE support/clockrecorder.c)
    target_link_libraries(quorvel_clockrecorder PRIVATE ${CMAKE_DL_LIBS})
    # Preloaded into timedated, which carries no sanitizer runtime: never instrumented.
    target_compile_options(quorvel_clockrecorder PRIVATE -fno-sanitize=all)
    target_link_options(quorvel_clockrecorder PRIVATE -fno-sanitize=all)
    qt_add_executable(polkit_driver polkit_driver.cpp)
    target_link_libraries(polkit_driver PRIVATE quorvel_testsupport
        quorvel_formtest)
    quorvel_add_test(tst_polkit TIMEOUT 300 SOURCES tst_polkit.cpp
        support/PrivateNamespaces.h support/PrivateNamespaces.cpp
        support/ThrowawayAdmin.h support/ThrowawayAdmin.cpp
        support/StandardBusPath.h support/StandardBusPath.cpp
        support/RealPolkit.h support/RealPolkit.cpp
        support/PasswordAgent.h support/PasswordAgent.cpp
        LIBS quorvel_resources)
    add_dependencies(tst_polkit quorvel_clockrecorder polkit_driver)
    target_compile_definitions(tst_polkit PRIVATE
        QUORVEL_CLOCK_RECORDER="$<TARGET_FILE:quorvel_clockrecorder>"
        QUORVEL_POLKIT_DRIVER="$<TARGET_FILE:polkit_driver>")
    # Not a test: the service manager stand-in for running timedated by hand.
    qt_add_executable(servicemanager_standin servicemanager_standin.cpp)
    target_link_libraries(servicemanager_standin PRIVATE quorvel_testsupport)
endif()
