/*
 * Computes SipHash-1-3, a keyed 64-bit hash, over a message that may arrive in pieces. The
 * constructor mixes the key into four state words, write packs bytes into little-endian 64-bit
 * words and compresses each full one, and finish folds in the rest. How the message is split
 * between writes does not change the result.
 */
#include "sim_render/label_atlas/siphash.h"

#include <bit>

namespace sim_render::label_atlas {
namespace {

void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(uint64_t k0, uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(uint64_t word) {
  v3_ ^= word;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= word;
}

void SipHasher13::write(std::span<const uint8_t> bytes) {
  total_length_ += bytes.size();
  size_t i = 0;
  // Top up a partial word first.
  while (tail_length_ != 0 && i < bytes.size()) {
    // The tail holds 0 to 7 bytes between calls, so the shift stays below 64.
    tail_ |= uint64_t{bytes[i++]} << (8 * tail_length_);
    if (++tail_length_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_length_ = 0;
    }
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    for (size_t b = 0; b < 8; ++b) word |= uint64_t{bytes[i + b]} << (8 * b);
    compress(word);
  }
  for (; i < bytes.size(); ++i) tail_ |= uint64_t{bytes[i]} << (8 * tail_length_++);
}

void SipHasher13::write_u32_le(uint32_t value) {
  uint8_t bytes[4];
  // Splitting by shifts gives the same hash on hosts of either byte order.
  for (size_t b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>(value >> (8 * b));
  write(bytes);
}

void SipHasher13::write_u64_le(uint64_t value) {
  uint8_t bytes[8];
  for (size_t b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(value >> (8 * b));
  write(bytes);
}

uint64_t SipHasher13::finish() const {
  // Copies leave the hasher unchanged, so more writes may follow.
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // The tail leaves the top byte free for the length modulo 256: after 10 bytes, two sit in the
  // tail and the top byte is 10.
  const uint64_t last = (total_length_ << 56) | tail_;
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int r = 0; r < 3; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> message) {
  SipHasher13 hasher(k0, k1);
  hasher.write(message);
  return hasher.finish();
}

}  // namespace sim_render::label_atlas
