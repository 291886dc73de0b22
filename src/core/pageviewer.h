#pragma once

#include <QString>

namespace Quenvar {

// Whoever shows a written page: the result window in the desktop program.
class PageViewer
{
public:
    virtual ~PageViewer() = default;
    // Load the page at a plain file path.
    virtual void navigate(const QString &pagePath) = 0;
    // Show the viewer, modeless and without owner.
    virtual void show() = 0;
};

} // namespace Quenvar
