#pragma once

// Orders two pointers by the pointed-to objects' operator>, so that a sort with it puts the
// greatest first.
template <typename T>
struct PtrGreater {
    bool operator()(const T *a, const T *b) const { return *a > *b; }
};
