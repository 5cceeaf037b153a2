# The Debian package, made by CPack (`cpack -G DEB` in the build folder).
set(QUORVEL_MAINTAINER "The Quorvel developers <quorvel@example.org>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compare the computer's clock with a time server and set it")
# The control file's long description, one line each, wrapped as dpkg shows it; "." parts
# the paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quorvel asks a time server for the time with the Time Protocol (RFC 868,"
    "TCP port 37) and shows it in Japan Standard Time beside the computer's own"
    "clock, in a small window with a Japanese interface."
    "."
    "On request it sets the system clock from the answer: by itself when it holds"
    "the CAP_SYS_TIME capability, otherwise through systemd-timedated, where"
    "polkit asks for an administrator's password, so the program never needs to"
    "run as root.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's two Japanese design fonts. The libraries come from shlibdeps; Qt's X11
# platform plugin ships inside libqt6gui6 itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# Qt's own texts in Japanese; systemd-timedated and polkitd for setting the clock without
# root (without polkitd every request is refused); Qt's Wayland platform plugin, without
# which a Wayland desktop shows the window through Xwayland, blurred on HiDPI screens.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, systemd, polkitd, qt6-wayland")
# Files and folders as dpkg expects them (0644/0755), whatever the builder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
