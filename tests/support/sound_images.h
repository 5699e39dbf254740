#pragma once
// Sound-file images written in memory through libsndfile, for the tests of
// readers that take whole files.

#include <cstdint>
#include <vector>

// Interleaved float frames written in the given libsndfile format; empty
// when libsndfile cannot write it.
std::vector<uint8_t> WriteSoundImage(const std::vector<float> &samples, int rate, int channels, int format);
