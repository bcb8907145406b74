#include "statistics.h"

#include <algorithm>
#include <cmath>

Median medianWithInterval(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = int(values.size());
    const double middle = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const double half = 0.98 * std::sqrt(double(n));
    const int low = std::max(0, int(std::floor(n / 2.0 - half)));
    const int high = std::min(n - 1, int(std::ceil(n / 2.0 + half)));
    return {middle, values[low], values[high]};
}
