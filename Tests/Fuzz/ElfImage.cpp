// An ELF image from outside: read, laid out afresh and read again, then edited and stored once more. A stored
// image is the system's own output, so one that does not read back is a fault as well.
#include "FuzzTarget.h"

#include "CElf/CElf.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::vector<char> bytes(pData, pData + nSize);
    CElf elf(bytes);
    std::vector<char> stored;
    if (!elf.Store(&stored))
    {
        return 0;
    }
    CElf again(stored);
    if (!again.good())
    {
        __builtin_trap();
    }
    // Removing a section moves symbols and relocations; the edit is made on a deep copy.
    CElf edited(again);
    for (std::size_t i = edited.GetNumSections(); i-- > 1;)
    {
        if (edited.RemoveSection(edited.SectionsBegin() + static_cast<std::ptrdiff_t>(i)))
        {
            break;
        }
    }
    std::vector<char> restored;
    edited.Store(&restored);
    return 0;
}
