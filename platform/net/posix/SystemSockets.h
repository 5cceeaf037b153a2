#pragma once
// The system's declarations for sockets and name lookup: POSIX.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
