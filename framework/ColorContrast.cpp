/*
 * Measures contrast between colours by their relative luminance and finds a background tint on
 * which given text colours stay readable, trying tints from the strongest to the palest.
 */
#include "framework/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double RelativeLuminance(const QColor& colour)
{
    // Channels in 0..1 are made linear with the sRGB curve before weighting; green weighs most.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QColor TowardsWhite(const QColor& colour, double share)
{
    const auto mix = [share](int c) { return static_cast<int>(std::lround(c * share + 255 * (1.0 - share))); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Adding 0.05 to both keeps black from dividing by zero: white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTint(const QColor& colour, const std::vector<QColor>& texts)
{
    constexpr int kSteps = 10;
    for (int step = kSteps; step > 0; --step) {
        // share runs 0.5, 0.45 ... 0.05; at 0.5 a red of 200 becomes lround(100 + 127.5) = 228.
        const QColor tint = TowardsWhite(colour, 0.5 * step / kSteps);
        const auto readsOnTint = [&tint](const QColor& text) { return ContrastRatio(text, tint) >= kReadableContrast; };
        // With no texts, all_of is true and the strongest tint is returned.
        const bool readable = std::all_of(texts.begin(), texts.end(), readsOnTint);
        if (readable)
            return tint;
    }
    return Qt::white;
}
