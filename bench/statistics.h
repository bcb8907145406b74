#pragma once

#include <vector>

struct Median {
    double median;
    double low;
    double high;
};

// The median and its 95 % interval from the order statistics (no assumption about the shape of
// the spread).
Median medianWithInterval(std::vector<double> values);
