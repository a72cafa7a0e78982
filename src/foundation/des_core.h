#pragma once

// The tables and round function of the Data Encryption Standard (FIPS 46-3), as
// building blocks: the credential cipher uses one round of them, and the tests run
// all sixteen against published DES vectors to prove the tables themselves.
// Blocks and keys are 64-bit values whose most significant bit is FIPS bit 1.

#include <array>
#include <cstdint>

namespace zorvane::des {

std::array<std::uint64_t, 16> KeySchedule(std::uint64_t key);  // 48-bit round keys K1..K16

std::uint64_t InitialPermutation(std::uint64_t block);
std::uint64_t FinalPermutation(std::uint64_t block);  // IP^-1

// The cipher function f(R, K): expansion, key mix, S-boxes, permutation P.
std::uint32_t Feistel(std::uint32_t right, std::uint64_t roundKey);

// Standard DES encryption of one block with all sixteen rounds.
std::uint64_t EncryptBlock(std::uint64_t block, const std::array<std::uint64_t, 16>& keys);

}  // namespace zorvane::des
