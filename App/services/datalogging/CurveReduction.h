#pragma once
#include <QList>
#include <QPointF>

#include <cstddef>

namespace nb {

// Thins a curve to what a plot of `columns` pixel columns can show. Points are taken in their
// order; each run of successive points that falls into one column is replaced by its first,
// lowest, highest and last point (each point at most once, in their original order), so every
// peak and every step stays visible while a curve of millions of points becomes a few per
// column. Points with x outside [xMin, xMax] and points with a non-finite x or y are left out.
// An empty or reversed x range, or columns below 1, gives no points.
QList<QPointF> ReduceCurve(const double* xs, const double* ys, size_t count, double xMin, double xMax, int columns);

} // namespace nb
