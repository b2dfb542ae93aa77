// A socket as the network code passes it around: a file descriptor on Linux,
// a SOCKET on Windows, held in a signed integer as wide as a pointer (the
// platform files convert). kNoSocket is neither platform's valid socket.
#pragma once
#include <cstdint>

using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;
