/*
 * Makes one pass over the points and groups successive points in range by the pixel column that
 * their x falls into. Each time the column changes, the open run is flushed as up to four points,
 * and the last run is flushed after the loop.
 */
#include "datalogging/CurveReduction.h"

#include <cmath>

namespace nb {

namespace {

// One run of points in a column, by index.
struct Run {
    size_t first = 0;
    size_t low = 0;
    size_t high = 0;
    size_t last = 0;
};

void flush(const Run& run, const double* xs, const double* ys, QList<QPointF>& out)
{
    // After the swap the picks are in ascending order, so equal indices sit next to each other and
    // each is written once.
    size_t picks[4] = {run.first, run.low, run.high, run.last};
    // Keep the original order so the joined line does not double back.
    if (picks[1] > picks[2])
        std::swap(picks[1], picks[2]);
    // No point has this index, so the first pick is always written.
    size_t previous = static_cast<size_t>(-1);
    for (size_t index : picks) {
        if (index == previous)
            continue;
        out.append(QPointF(xs[index], ys[index]));
        previous = index;
    }
}

} // namespace

QList<QPointF> ReduceCurve(const double* xs, const double* ys, size_t count, double xMin, double xMax, int columns)
{
    QList<QPointF> out;
    if (!xs || !ys || count == 0 || columns < 1 || !(xMax > xMin) || !std::isfinite(xMin) || !std::isfinite(xMax))
        return out;
    const double scale = columns / (xMax - xMin);
    bool open = false;
    long long column = -1;
    Run run;
    for (size_t i = 0; i < count; ++i) {
        const double x = xs[i];
        const double y = ys[i];
        if (!std::isfinite(x) || !std::isfinite(y) || x < xMin || x > xMax)
            continue;
        // Example: xMin 0, xMax 10 and 5 columns give scale 0.5, so x 3 falls into column 1, and x
        // 10 gives 5, clamped to 4, the last column.
        long long c = static_cast<long long>((x - xMin) * scale);
        if (c >= columns)
            c = columns - 1;
        if (!open || c != column) {
            if (open)
                flush(run, xs, ys, out);
            run = Run{i, i, i, i};
            column = c;
            open = true;
            continue;
        }
        if (y < ys[run.low])
            run.low = i;
        if (y > ys[run.high])
            run.high = i;
        run.last = i;
    }
    if (open)
        flush(run, xs, ys, out);
    return out;
}

} // namespace nb
