#pragma once

#include <QRect>

namespace Quenvar {

// Layouts are designed in twips; 15 twips make one logical pixel at 96 dots per inch, and Qt
// scales logical pixels for other densities.
constexpr int twips(int value)
{
    return value / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

constexpr QRect twipsRect(QRect place)
{
    return twipsRect(place.left(), place.top(), place.width(), place.height());
}

} // namespace Quenvar
