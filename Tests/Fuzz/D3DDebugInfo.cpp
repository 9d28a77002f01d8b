// A container's debug-information chunk from outside, dumped as the diagnostic text describes it. The input
// is the chunk's data; the tag and size words are put in front so that the chunk holds what its size says, as
// the container reader guarantees.
#include "FuzzTarget.h"

#include "ShaderUtils/DX10/ShaderDebugInfoDump.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t SDBG_TAG = 0x47424453;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize > 0xFFFFFFFFu - 8)
    {
        return 0;
    }
    const std::uint32_t header[2] = {SDBG_TAG, static_cast<std::uint32_t>(nSize)};
    std::vector<std::uint8_t> chunk(sizeof(header) + nSize);
    std::memcpy(chunk.data(), header, sizeof(header));
    if (nSize != 0)
    {
        std::memcpy(chunk.data() + sizeof(header), pData, nSize);
    }
    std::string strDump;
    ShaderUtils::DumpShaderDebugInfo(chunk.data(), strDump);
    return 0;
}
