#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// SipHash-1-3 (one compression round per 8-byte word, three finalisation rounds): a fast
// keyed 64-bit hash, used to tell whether a label's texels changed since they were packed.
namespace sim_render::label_atlas {

// Streams bytes into one SipHash-1-3 state; the digest equals the hash of all bytes
// written, in order, as one message.
class SipHasher13 {
 public:
  SipHasher13(uint64_t k0, uint64_t k1);

  void write(std::span<const uint8_t> bytes);
  void write_u32_le(uint32_t value);
  void write_u64_le(uint64_t value);
  uint64_t finish() const;

 private:
  void compress(uint64_t word);

  uint64_t v0_, v1_, v2_, v3_;
  // Bytes not yet forming a whole 8-byte word, little-endian in the low bits.
  uint64_t tail_ = 0;
  size_t tail_length_ = 0;
  uint64_t total_length_ = 0;
};

uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> message);

}  // namespace sim_render::label_atlas
