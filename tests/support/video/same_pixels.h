#pragma once
// Every pixel of a picture equal to a reference, else where the first
// difference lies and how many there are.
#include "torvik.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline ::testing::AssertionResult same_pixels(const bitmap_rgb32& picture, const std::vector<uint32_t>& reference) {
    if (picture.pixels.size() != reference.size())
        return ::testing::AssertionFailure() << picture.pixels.size() << " pixels, not " << reference.size();
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < reference.size(); i++)
        if (picture.pixels[i] != reference[i] && differ++ == 0) first = i;
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, the first at row "
                                         << first / size_t(picture.width) << " column "
                                         << first % size_t(picture.width);
}
