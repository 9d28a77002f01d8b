// The resource-definition chunk (RDEF): constant buffers with their variables and types, resource bindings,
// and the strings they name.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "DX10OpCodeTable.h"

#include <algorithm>

using ShaderUtils::ByteView;

namespace
{

constexpr std::uint32_t g_nRDEF11HeaderSize = 60;
constexpr std::uint32_t g_nBindingSize = 32;
constexpr std::uint32_t g_nConstantBufferSize = 24;
constexpr std::uint32_t g_nVariableSize = 24;
constexpr std::uint32_t g_nVariableSize11 = 40;
constexpr std::uint32_t g_nMemberSize = 12;
constexpr std::uint32_t g_nShaderModel5 = 0x0500;
// Types nest through structure members; compiler output never comes near this depth.
constexpr std::uint32_t g_nMaxTypeDepth = 32;

constexpr std::uint32_t g_nInputTypeTBuffer = 1;
constexpr std::uint32_t g_nInputTypeTexture = 2;
constexpr std::uint32_t g_nInputTypeSampler = 3;
constexpr std::uint32_t g_nRenderTargetSlots = 8;

} // namespace

void D3D10ShaderObject::ResetRDEF()
{
    m_nConstantBufferCount = 0;
    m_dwRDEFVersion = 0;
    m_dwRDEFFlags = 0;
    m_nVariableCount = 0;
    m_nTextureCount = 0;
    m_nSamplerCount = 0;
    m_strCreator.clear();
    m_ResourceBindings.clear();
    m_ConstantBuffers.clear();
    m_Variables.clear();
    m_Strings.clear();
    m_Types.clear();
    m_TypeMembers.clear();
    m_nTypeMembersRead = 0;
    m_VariableDefaults.clear();
    m_RDEF11Header.clear();
}

bool D3D10ShaderObject::AddStringAtOffset(const ByteView& data, std::uint32_t nOffset)
{
    std::string strText;
    if (!data.ReadCString(nOffset, strText))
    {
        return false;
    }
    if (!strText.empty())
    {
        m_Strings[nOffset] = strText;
    }
    return true;
}

bool D3D10ShaderObject::ParseType(const ByteView& data, std::uint32_t nTypeOffset, bool bShaderModel5,
                                  std::uint32_t nDepth)
{
    if (m_Types.count(nTypeOffset) != 0)
    {
        return true;
    }
    D3D10_Type type;
    const std::uint32_t nSize = bShaderModel5 ? D3D10_Type::g_nSize : D3D10_Type::g_nSizeSM4;
    const std::optional<ByteView> record = data.Sub(nTypeOffset, nSize);
    if (!record || nDepth > g_nMaxTypeDepth)
    {
        return false;
    }
    std::copy_n(record->Data(), nSize, type.bytes.begin());
    m_Types[nTypeOffset] = type;
    if (bShaderModel5 && type.GetNameOffset() != 0 && !AddStringAtOffset(data, type.GetNameOffset()))
    {
        return false;
    }
    const std::uint32_t nMembers = type.GetMemberCount();
    if (nMembers == 0)
    {
        return true;
    }
    // Member lists of real chunks do not lie over each other; lists that did could name far more members
    // than the chunk holds.
    m_nTypeMembersRead += nMembers;
    if (!data.ContainsRecords(type.GetMemberOffset(), nMembers, g_nMemberSize) ||
        m_nTypeMembersRead > data.Size() / g_nMemberSize)
    {
        return false;
    }
    std::vector<D3D10_TypeMember>& members = m_TypeMembers[nTypeOffset];
    for (std::uint32_t m = 0; m < nMembers; ++m)
    {
        std::uint32_t w[3] = {};
        data.ReadU32s(type.GetMemberOffset() + std::uint64_t(m) * g_nMemberSize, w, 3);
        const D3D10_TypeMember member{w[0], w[1], w[2]};
        members.push_back(member);
        if (!AddStringAtOffset(data, member.dwNameOffset) ||
            !ParseType(data, member.dwTypeOffset, bShaderModel5, nDepth + 1))
        {
            return false;
        }
    }
    return true;
}

bool D3D10ShaderObject::ParseRDEFChunk()
{
    ResetRDEF();
    const ByteView data = ChunkData(m_pRDEFChunk);
    std::uint32_t header[7] = {};
    if (m_pRDEFChunk == nullptr || !data.ReadU32s(0, header, 7))
    {
        return false;
    }
    const auto [nCBCount, nCBOffset, nBindingCount, nBindingOffset, nVersion, nFlags, nCreatorOffset] =
        std::to_array(header);
    // Later shader models lay out bindings and variables differently; they are refused, not misread.
    if ((nVersion & 0xFFFF) > g_nShaderModel5 || !data.ReadCString(nCreatorOffset, m_strCreator))
    {
        ResetRDEF();
        return false;
    }
    m_nConstantBufferCount = nCBCount;
    m_dwRDEFVersion = nVersion;
    m_dwRDEFFlags = nFlags;
    const bool bShaderModel5 = IsShaderModel5RDEF();
    if (bShaderModel5)
    {
        const std::optional<ByteView> header11 = data.Sub(0, g_nRDEF11HeaderSize);
        if (!header11)
        {
            ResetRDEF();
            return false;
        }
        m_RDEF11Header.assign(header11->Data(), header11->Data() + g_nRDEF11HeaderSize);
    }
    if (!ParseResourceBindings(data, nBindingCount, nBindingOffset) ||
        !ParseConstantBuffers(data, nCBCount, nCBOffset, bShaderModel5))
    {
        ResetRDEF();
        return false;
    }
    return true;
}

bool D3D10ShaderObject::ParseResourceBindings(const ByteView& data, std::uint32_t nCount,
                                              std::uint32_t nOffset)
{
    if (!data.ContainsRecords(nOffset, nCount, g_nBindingSize))
    {
        return false;
    }
    for (std::uint32_t i = 0; i < nCount; ++i)
    {
        std::uint32_t w[8] = {};
        data.ReadU32s(nOffset + std::uint64_t(i) * g_nBindingSize, w, 8);
        const D3D10_ResourceBinding binding{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        if (!AddStringAtOffset(data, binding.dwNameOffset))
        {
            return false;
        }
        if (binding.dwInputType == g_nInputTypeTBuffer || binding.dwInputType == g_nInputTypeTexture)
        {
            ++m_nTextureCount;
        }
        else if (binding.dwInputType == g_nInputTypeSampler)
        {
            ++m_nSamplerCount;
        }
        m_ResourceBindings.push_back(binding);
    }
    return true;
}

bool D3D10ShaderObject::ParseConstantBuffers(const ByteView& data, std::uint32_t nCount,
                                             std::uint32_t nOffset, bool bShaderModel5)
{
    if (!data.ContainsRecords(nOffset, nCount, g_nConstantBufferSize))
    {
        return false;
    }
    const std::uint32_t nStride = bShaderModel5 ? g_nVariableSize11 : g_nVariableSize;
    std::uint64_t nVariables = 0;
    for (std::uint32_t i = 0; i < nCount; ++i)
    {
        std::uint32_t w[6] = {};
        data.ReadU32s(nOffset + std::uint64_t(i) * g_nConstantBufferSize, w, 6);
        const D3D10_ConstantBuffer buffer{w[0], w[1], w[2], w[3], w[4], w[5]};
        nVariables += buffer.dwVariableCount;
        // Buffers could share one variable list; the list is then read once per buffer, so the sum of the
        // counts, not each count, must fit in the chunk.
        if (!data.ContainsRecords(buffer.dwVariableOffset, buffer.dwVariableCount, nStride) ||
            nVariables > data.Size() / nStride || !AddStringAtOffset(data, buffer.dwNameOffset))
        {
            return false;
        }
        m_ConstantBuffers.push_back(buffer);
        for (std::uint32_t v = 0; v < buffer.dwVariableCount; ++v)
        {
            if (!ParseVariable(data, buffer.dwVariableOffset + std::uint64_t(v) * nStride, bShaderModel5))
            {
                return false;
            }
        }
    }
    m_nVariableCount = static_cast<std::uint32_t>(nVariables);
    return true;
}

bool D3D10ShaderObject::ParseVariable(const ByteView& data, std::uint64_t nOffset, bool bShaderModel5)
{
    std::uint32_t w[6] = {};
    data.ReadU32s(nOffset, w, 6);
    const D3D10_Variable variable{w[0], w[1], w[2], w[3], w[4], w[5]};
    if (!AddStringAtOffset(data, variable.dwNameOffset) ||
        !ParseType(data, variable.dwTypeOffset, bShaderModel5, 0))
    {
        return false;
    }
    std::vector<std::uint8_t> defaults;
    if (variable.dwDefaultValueOffset != 0)
    {
        const std::optional<ByteView> bytes = data.Sub(variable.dwDefaultValueOffset, variable.dwSize);
        if (!bytes)
        {
            return false;
        }
        defaults.assign(bytes->Data(), bytes->Data() + bytes->Size());
    }
    m_Variables.push_back(variable);
    m_VariableDefaults.push_back(std::move(defaults));
    return true;
}

std::string D3D10ShaderObject::GetString(std::uint32_t nKey) const
{
    const auto it = m_Strings.find(nKey);
    return it != m_Strings.end() ? it->second : std::string();
}

std::uint32_t D3D10ShaderObject::AddString(const char* szText)
{
    if (szText == nullptr || *szText == 0)
    {
        return 0;
    }
    for (const auto& [nKey, strText] : m_Strings)
    {
        if (strText == szText)
        {
            return nKey;
        }
    }
    for (std::uint32_t nKey = UINT32_MAX; nKey != 0; --nKey)
    {
        if (m_Strings.count(nKey) == 0)
        {
            m_Strings[nKey] = szText;
            return nKey;
        }
    }
    return 0;
}

std::uint32_t D3D10ShaderObject::GetResourceReturnType(std::uint32_t nBindPoint) const
{
    for (const D3D10_ResourceBinding& binding : m_ResourceBindings)
    {
        if (binding.dwInputType == g_nInputTypeTexture && binding.dwBindPoint == nBindPoint)
        {
            return binding.dwReturnType;
        }
    }
    return 1;
}

std::uint32_t D3D10ShaderObject::GetResourceDimension(std::uint32_t nBindPoint) const
{
    for (const D3D10_ResourceBinding& binding : m_ResourceBindings)
    {
        if (binding.dwInputType == g_nInputTypeTexture && binding.dwBindPoint == nBindPoint)
        {
            return binding.dwDimension;
        }
    }
    return 0;
}

bool D3D10ShaderObject::FindFreeRenderTarget(std::uint32_t& nSlot) const
{
    bool taken[g_nRenderTargetSlots] = {};
    std::uint32_t dwMaxRenderTarget = 0;
    for (const D3D10_Signature& element : m_OutputSignatures)
    {
        if (element.dwRegister < g_nRenderTargetSlots)
        {
            taken[element.dwRegister] = true;
            dwMaxRenderTarget = std::max(dwMaxRenderTarget, element.dwRegister);
        }
    }
    for (const D3D10_ResourceBinding& binding : m_ResourceBindings)
    {
        if (!NEB_ShaderDebugger::IsDX11BufferOrUAVInputType(binding.dwInputType))
        {
            continue;
        }
        // An array of views takes every slot of its range.
        const std::uint32_t nCount = std::max<std::uint32_t>(binding.dwBindCount, 1);
        for (std::uint32_t k = 0; k < nCount && binding.dwBindPoint + std::uint64_t(k) < g_nRenderTargetSlots;
             ++k)
        {
            taken[binding.dwBindPoint + k] = true;
        }
    }
    // Containers stripped of RDEF still declare their views in the program.
    for (const std::uint32_t nRegister : m_vnDeclaredUAVs)
    {
        if (nRegister < g_nRenderTargetSlots)
        {
            taken[nRegister] = true;
        }
    }
    for (nSlot = dwMaxRenderTarget; nSlot < g_nRenderTargetSlots; ++nSlot)
    {
        if (!taken[nSlot])
        {
            return true;
        }
    }
    nSlot = g_nRenderTargetSlots;
    return false;
}
