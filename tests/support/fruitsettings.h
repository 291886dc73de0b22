#pragma once

#include "core/pagesettings.h"

// Settings whose links go into a folder, so that a link and its word differ.
inline Quenvar::PageSettings fruitSettings()
{
    Quenvar::PageSettings settings;
    settings.LinkPath = QStringLiteral("fruit/");
    return settings;
}
