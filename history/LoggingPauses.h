#pragma once
#include <cstddef>
#include <span>

// Where logging paused: a spacing between two logged times that is at least kMinPauseSeconds and
// more than kPauseSpacings times the period in force around it. The period is judged from the
// spacings next to it, up to two on either side: two neighbouring spacings on one side within
// kPauseSpacings of each other establish a period (the larger of them) that excuses any spacing
// up to kPauseSpacings times it, so a record period that changes (1 s, then 60 s) is no pause;
// otherwise the spacing is measured against the smaller spacing right next to it, leaving out a
// neighbour that is itself a pause (judged from its far side) and a neighbour at the edge of the
// times (a zoomed window's) more than kPauseSpacings times longer, which nothing beyond it shows
// to be no pause. A spacing with only pauses or nothing beside it is a pause when it is long
// enough to be one, so lone readings are never joined across a pause.
constexpr double kMinPauseSeconds = 5;
constexpr double kPauseSpacings = 5;

// Whether logging paused between times[index - 1] and times[index]; `times` are distinct,
// ascending, in seconds, and index > 0.
bool PausedBefore(std::span<const double> times, size_t index);
