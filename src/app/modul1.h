#pragma once

#include "dialogs/filedialogrecord.h"
#include "files/temporarypage.h"

#include <memory>

namespace Quenvar {

class EndSignals;

// The state the whole program shares while it runs. Made after the application object: it sees to
// it that the page is deleted however the program ends.
struct Modul1
{
    Modul1();
    ~Modul1();

    FileDialogRecord fileDialogRecord;
    TemporaryPage temporaryPage;

private:
    std::unique_ptr<EndSignals> m_endSignals;
};

} // namespace Quenvar
