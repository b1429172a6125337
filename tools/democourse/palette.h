// Colours of the demo course's screens. Every screen's background differs from
// every other one by at least 20 in some channel, so one pixel of a screenshot
// tells which screen shows.
#pragma once

#include "tools/swf/swfwriter.h"

namespace tavrin::democourse {

using swf::Rgb;

namespace detail {
inline Rgb hsv(double hue, double saturation, double value)
{
    const double c = value * saturation;
    const double h = hue / 60.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - static_cast<int>(h);
    const double x = c * ((sector % 2 == 0) ? f : 1.0 - f);
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = value - c;
    auto byte = [m](double v) { return static_cast<uint8_t>((v + m) * 255.0 + 0.5); };
    return {byte(r), byte(g), byte(b)};
}

// Unit and lesson N share a hue; 13 hues around the wheel.
inline double hue(int lessonOrUnit)
{
    return (lessonOrUnit - 1) * 360.0 / 13.0;
}
}  // namespace detail

// The menu movie (zym.swf): dark blue.
inline Rgb menuColor()
{
    return {20, 30, 90};
}

// Lesson movie N (1..13): a saturated mid-dark colour of the lesson's hue.
inline Rgb lessonColor(int lesson)
{
    return detail::hsv(detail::hue(lesson), 0.8, 0.6);
}

// Page P of unit U: light tints of the unit's hue, deeper for later pages.
inline Rgb pageColor(int unit, int page)
{
    return detail::hsv(detail::hue(unit), 0.4 + 0.08 * (page - 1), 1.0 - 0.06 * (page - 1));
}

inline Rgb menuButtonFace()
{
    return {90, 130, 210};
}
inline Rgb lessonButtonFace()
{
    return {235, 235, 235};
}

}  // namespace tavrin::democourse
