#pragma once

// value held between two bounds: low when below it, else high when above it, else value.
// The low bound is tested first, so a low above high gives low for a value below low.
template <typename T>
inline T snap(const T &value, const T &low, const T &high) {
    return (value < low) ? low : ((value > high) ? high : value);
}
