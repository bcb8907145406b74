#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

struct Median {
    double median;
    double low;
    double high;
};

// The median and its 95 % interval from the order statistics (no assumption about the shape of
// the spread).
Median medianWithInterval(std::vector<double> values);

// Rounds of three blocks in turning order, so that none always runs first: the side measured,
// the side it is measured against, and that side again as a control of how far two identical
// blocks differ. Prints every round, then the median ratios of the paired rounds to the second
// side with their 95 % intervals. names are the three sides' names; block times one side in
// nanoseconds.
void compareInRounds(const char *what, const std::array<const char *, 3> &names, int rounds,
                     const std::function<qint64(int side)> &block);
