// Which resolved addresses a fetch started by a phone command may not reach.

#include "platform/local_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace tovi {
namespace {

// The storage is large enough and aligned for both address families, and starts zeroed. The
// reference from get() points into the object, so a temporary from Parse serves only until the end
// of the full expression that uses it.
struct AnyAddress {
  sockaddr_storage storage{};
  const sockaddr& get() const { return reinterpret_cast<const sockaddr&>(storage); }
};

AnyAddress Parse(const char* text) {
  AnyAddress address;
  auto& v4 = reinterpret_cast<sockaddr_in&>(address.storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address.storage);
  // Both views lie over the same bytes, so the family is set only once a parse has succeeded. Text
  // that fits neither form fails the test but still returns, with the family left at zero.
  if (inet_pton(AF_INET, text, &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
  } else if (inet_pton(AF_INET6, text, &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
  } else {
    ADD_FAILURE() << "not an address: " << text;
  }
  return address;
}

TEST(LocalAddressTest, LoopbackLinkLocalAndPrivateAreLocal) {
  struct Case {
    const char* address;
    bool local;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"192.168.10.3", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"240.0.0.1", true},
      {"8.8.8.8", false},
      {"93.184.216.34", false},
      {"172.15.255.255", false},
      {"172.32.0.0", false},
      {"192.167.255.255", false},
      {"100.128.0.1", false},
      {"11.0.0.1", false},
      {"126.255.255.255", false},
      {"223.255.255.255", false},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"febf::1", true},
      {"fec0::1", true},
      {"fd00::1", true},
      {"fc00::1", true},
      {"ff02::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:192.168.0.1", true},
      {"::7f00:1", true},
      {"64:ff9b::a00:1", true},
      {"::ffff:8.8.8.8", false},
      {"64:ff9b::808:808", false},
      {"2001:db8::1", false},
      {"2606:4700::1111", false},
      {"fe00::1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalAddress(Parse(c.address).get()), c.local) << c.address;
  }
}

// A family that is neither IPv4 nor IPv6 counts as local, so an unknown kind of address is refused
// rather than let through.
TEST(LocalAddressTest, OtherFamiliesAreLocal) {
  sockaddr unix_socket{};
  unix_socket.sa_family = AF_UNIX;
  EXPECT_TRUE(IsLocalAddress(unix_socket));
}

TEST(LocalAddressTest, AddressTextNamesTheAddress) {
  EXPECT_EQ(AddressText(Parse("127.0.0.1").get()), "127.0.0.1");
  // The text keeps the mapped IPv6 form instead of shortening it to the IPv4 address inside.
  EXPECT_EQ(AddressText(Parse("::ffff:10.0.0.1").get()), "::ffff:10.0.0.1");
  EXPECT_EQ(AddressText(Parse("fe80::1").get()), "fe80::1");
}

}  // namespace
}  // namespace tovi
