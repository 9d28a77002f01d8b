#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/EntryLookUp.h"

#include <string>

// The load of a table that is all or nothing: either every entry was found and the library stays open,
// or the library is closed again and every entry is null. `Table` provides UnloadModule() (close and null
// every entry) and LookUpEntries() (store every entry, true when none is missing).
template <typename Table>
bool LoadAllOrNothing(Table& table, DynamicLibraryModule& library, bool& bLoaded, const std::string& strName)
{
    if (bLoaded)
    {
        table.UnloadModule();
    }
    if (!library.LoadModule(strName))
    {
        return bLoaded;
    }
    bLoaded = table.LookUpEntries();
    if (!bLoaded)
    {
        table.UnloadModule();
    }
    return bLoaded;
}
