#pragma once
#include <QColor>

#include <vector>

// The least contrast at which a text counts as readable (WCAG AA for normal text).
constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The strongest tint of `colour` towards white (at most half of it) on which every one of
// `texts` is readable; white when no tint is.
QColor ReadableTint(const QColor& colour, const std::vector<QColor>& texts);
