#pragma once
// Which resolved addresses count as this machine or its local network: what a fetch started by
// someone else's mail must not reach (a router's admin page, a service bound to loopback).

#include <sys/socket.h>

#include <string>

namespace tovi {

// True for addresses that reach this machine or its own networks rather than the internet:
// unspecified ("0.0.0.0" connects to this machine), loopback, link-local, private (RFC 1918,
// IPv6 unique local and site-local), carrier-grade shared space, multicast, broadcast and the
// reserved block; IPv4-mapped and NAT64 IPv6 forms are judged by the IPv4 address they carry.
// Anything that is neither IPv4 nor IPv6 counts as local.
bool IsLocalAddress(const sockaddr& address);

// The address as text ("127.0.0.1", "::1"), for messages.
std::string AddressText(const sockaddr& address);

}  // namespace tovi
