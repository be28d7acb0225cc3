// SipHash-1-3 against published vectors, and the streaming interface against the one-shot.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim_render/label_atlas/siphash.h"

namespace sim_render::label_atlas {
namespace {

// SipHash-1-3 with both keys 0 of the message 00 01 02 .. (L - 1). The values are the
// 64-bit outputs of the reference implementation (github.com/veorq/SipHash, built with
// cROUNDS=1, dROUNDS=3) as tabulated in the OCaml runtime's hashing test suite; CPython's
// hash(bytes) under PYTHONHASHSEED=0, which is the same function, gives the same values.
TEST(SipHash13, MatchesReferenceVectors) {
  const struct {
    size_t length;
    uint64_t hash;
  } cases[] = {
      {0, 0xd1fba762150c532cULL},  {1, 0x68a914128e01e473ULL},  {2, 0x010bac45c41e3669ULL},
      {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},  {9, 0x75927f9d95124362ULL},
      {15, 0xf30eb725bb91c9eaULL}, {16, 0x8972188433a5c5b7ULL}, {17, 0x4883c49a2c009c1dULL},
      {24, 0x31185a47af932f3aULL}, {63, 0x385d3e39e5f37359ULL},
  };
  std::vector<uint8_t> message(64);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i);
  for (const auto& c : cases) {
    EXPECT_EQ(siphash13(0, 0, std::span<const uint8_t>(message.data(), c.length)), c.hash) << "length " << c.length;
  }
}

TEST(SipHash13, StreamingInAnyPiecesEqualsOneMessage) {
  std::vector<uint8_t> message(63);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i);
  const uint64_t whole = siphash13(0, 0, message);
  for (size_t first : {0u, 1u, 3u, 7u, 8u, 13u, 40u}) {
    SipHasher13 hasher(0, 0);
    const std::span<const uint8_t> all(message);
    hasher.write(all.first(first));
    hasher.write(all.subspan(first, 5));
    hasher.write(all.subspan(first + 5));
    EXPECT_EQ(hasher.finish(), whole) << "split at " << first;
  }
  // Integers are written little-endian.
  SipHasher13 ints(0, 0);
  ints.write_u32_le(0x03020100u);
  ints.write_u64_le(0x0b0a090807060504ULL);
  EXPECT_EQ(ints.finish(), siphash13(0, 0, std::span<const uint8_t>(message.data(), 12)));
}

}  // namespace
}  // namespace sim_render::label_atlas
