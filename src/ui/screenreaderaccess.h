#pragma once

namespace Quenvar {

// Lets a screen reader read the result window's page. On Linux the web view keeps its page from
// the accessibility bus unless told otherwise before it starts; told, it still builds the page's
// accessibility tree only while an assistive technology is listening.
class ScreenReaderAccess
{
public:
    // Call before the first web view is made.
    static void enable();
};

} // namespace Quenvar
