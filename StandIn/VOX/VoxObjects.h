#pragma once

#include "DynamicLibraryModule/VOXInterface.h"
#include "Machine/Machine.h"

#include <cstdint>
#include <vector>

// The compiler's objects and images, which cross from the IL compiler library into the runtime library
// (a linked image is loaded as a module there), so both read the same records. A record carries a mark
// that names its kind, so that a stray pointer from outside is refused rather than read as the wrong one.
struct VOXobjectRec
{
    static constexpr std::uint32_t s_nMark = 0x564F424A;
    std::uint32_t nMark = s_nMark;
    std::vector<StandIn::Machine::Token> tokens;
};

struct VOXimageRec
{
    static constexpr std::uint32_t s_nMark = 0x56494D47;
    std::uint32_t nMark = s_nMark;
    std::vector<StandIn::Machine::Token> tokens;
};

namespace StandIn::VOX
{

inline bool IsObject(const VOXobjectRec* pObject)
{
    return pObject != nullptr && pObject->nMark == VOXobjectRec::s_nMark;
}

inline bool IsImage(const VOXimageRec* pImage)
{
    return pImage != nullptr && pImage->nMark == VOXimageRec::s_nMark;
}

} // namespace StandIn::VOX
