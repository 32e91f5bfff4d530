#include "platform/local_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tovi {
namespace {

struct Ipv4Block {
  std::uint32_t network;
  int prefix;
};

// Blocks of IPv4 no web server on the internet stands in.
constexpr std::array<Ipv4Block, 9> kLocalIpv4 = {{
    {0x00000000, 8},   // "this network"; 0.0.0.0 connects to this machine
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // shared by carriers' NAT, a local network of its own
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local (also where clouds keep their metadata service)
    {0xAC100000, 12},  // private
    {0xC0A80000, 16},  // private
    {0xE0000000, 4},   // multicast
    {0xF0000000, 4},   // reserved, and the broadcast address
}};

bool InBlock(std::uint32_t host_order, const Ipv4Block& block) {
  const std::uint32_t mask = block.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - block.prefix);
  return (host_order & mask) == block.network;
}

bool IsLocalIpv4(std::uint32_t host_order) {
  for (const Ipv4Block& block : kLocalIpv4) {
    if (InBlock(host_order, block)) return true;
  }
  return false;
}

std::uint32_t Ipv4At(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool StartsWith(const unsigned char* bytes, std::initializer_list<unsigned char> prefix) {
  return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

bool IsLocalIpv6(const in6_addr& address) {
  const unsigned char* b = address.s6_addr;
  // ::/96 holds the unspecified address (::), loopback (::1) and the retired IPv4-compatible
  // form; nothing on the internet answers there.
  if (StartsWith(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) return true;
  // IPv4-mapped (::ffff:a.b.c.d) and the NAT64 prefix (64:ff9b::a.b.c.d) carry an IPv4 address.
  if (StartsWith(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) ||
      StartsWith(b, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0})) {
    return IsLocalIpv4(Ipv4At(b + 12));
  }
  if ((b[0] & 0xFE) == 0xFC) return true;                  // unique local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // link-local fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;  // site-local fec0::/10
  if (b[0] == 0xFF) return true;                           // multicast
  return false;
}

}  // namespace

bool IsLocalAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return IsLocalIpv4(ntohl(v4.sin_addr.s_addr));
  }
  if (address.sa_family == AF_INET6) {
    return IsLocalIpv6(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  }
  return true;
}

std::string AddressText(const sockaddr& address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  const void* bytes = nullptr;
  if (address.sa_family == AF_INET) {
    bytes = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
  } else if (address.sa_family == AF_INET6) {
    bytes = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
  }
  if (!bytes || !inet_ntop(address.sa_family, bytes, text.data(), text.size())) {
    return "(address family " + std::to_string(address.sa_family) + ")";
  }
  return text.data();
}

}  // namespace tovi
