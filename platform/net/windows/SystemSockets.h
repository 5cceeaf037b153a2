#pragma once
// The system's declarations for sockets and name lookup: Winsock.

#include <winsock2.h>
#include <ws2tcpip.h>
