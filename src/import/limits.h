#pragma once
// How much the importer takes in and writes out, each bound once.

namespace import {

// The largest record the importer writes (with --no-limit): its rows.
inline constexpr long long kMaxSamples = 10'000'000;

// The most an input file may hold, counted as it is read: lines, and
// values (words between blanks), each at most three components of the
// largest record. Bounds what an endless input (a FIFO, a device) costs.
inline constexpr long long kMaxFileLines = 3 * kMaxSamples;
inline constexpr long long kMaxFileValues = 3 * kMaxSamples;

// The longest line: no record format comes near it.
inline constexpr long long kMaxLineBytes = 1 << 20;

}  // namespace import
