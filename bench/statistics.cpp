/*
 * Turns repeated timings into medians with 95 % intervals and runs the three-sided comparison the
 * benchmarks share. compareInRounds runs the sides in a turning order, pairs each round's times
 * into ratios to side 1, and hands both lists of ratios to medianWithInterval, which sorts its
 * copy and reads order statistics around the middle.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Median medianWithInterval(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = int(values.size());
    const double middle = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // Half the width in ranks. For example, n = 15 gives 3.80, so low = floor(7.5 - 3.80) = 3 and
    // high = ceil(7.5 + 3.80) = 12, clamped to the list.
    const double half = 0.98 * std::sqrt(double(n));
    const int low = std::max(0, int(std::floor(n / 2.0 - half)));
    const int high = std::min(n - 1, int(std::ceil(n / 2.0 + half)));
    return {middle, values[low], values[high]};
}

void compareInRounds(const char *what, const std::array<const char *, 3> &names, int rounds,
                     const std::function<qint64(int side)> &block)
{
    std::vector<double> ratios;
    std::vector<double> controls;
    for (int round = 0; round < rounds; ++round) {
        qint64 times[3] = {};
        for (int b = 0; b < 3; ++b) {
            // Round 0 runs sides 0, 1, 2; round 1 runs 1, 2, 0; round 2 runs 2, 0, 1.
            const int side = (b + round) % 3;
            times[side] = block(side);
        }
        ratios.push_back(double(times[0]) / double(times[1]));
        controls.push_back(double(times[2]) / double(times[1]));
        std::printf("%s, round %2d: %s %8.1f ms, %s %8.1f ms, %s %8.1f ms\n", what, round + 1,
                    names[0], times[0] / 1e6, names[1], times[1] / 1e6, names[2], times[2] / 1e6);
        std::fflush(stdout);
    }
    const Median ratio = medianWithInterval(ratios);
    const Median control = medianWithInterval(controls);
    std::printf("%s: %s / %s median %.4f (95 %% interval %.4f to %.4f); %s / %s %.4f (%.4f to "
                "%.4f)\n",
                what, names[0], names[1], ratio.median, ratio.low, ratio.high, names[2], names[1],
                control.median, control.low, control.high);
}
