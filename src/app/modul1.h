#pragma once

#include "dialogs/filedialogrecord.h"
#include "files/temporarypage.h"

namespace Quenvar {

// The state the whole program shares while it runs.
struct Modul1
{
    Modul1();

    FileDialogRecord fileDialogRecord;
    TemporaryPage temporaryPage;
};

} // namespace Quenvar
