// The line form of a metadata entry, the typed-entry helpers, and the entries whose fields need more than
// one token's conversion.

#include "CLMetadataEntry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>

namespace
{
const char s_LineStart = ';';
const char s_TokenSeparator = ':';

// Reads a number the way formatted stream input does: blanks skipped, reading stops at the first
// character that cannot continue the number, and a token that does not begin with one reads as 0.
template <typename T>
T stringTo(const std::string& strToken)
{
    std::istringstream stream(strToken);
    T value = 0;
    stream >> value;
    return value;
}

template <typename T>
std::string toString(T value)
{
    return std::to_string(value);
}

std::vector<std::string> SplitAt(const std::string& strText, char separator)
{
    std::vector<std::string> vstrPieces;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = strText.find(separator, nStart);
        if (nEnd == std::string::npos)
        {
            vstrPieces.push_back(strText.substr(nStart));
            return vstrPieces;
        }
        vstrPieces.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
}

std::string Join(std::vector<std::string>::const_iterator first,
                 std::vector<std::string>::const_iterator last)
{
    std::string strJoined;
    for (auto it = first; it != last; ++it)
    {
        if (it != first)
        {
            strJoined += s_TokenSeparator;
        }
        strJoined += *it;
    }
    return strJoined;
}

struct DataTypeSize
{
    std::string_view name;
    unsigned int bytes;
};

// Bytes of one element of a value argument, by the data type's name; any other name counts 0.
constexpr DataTypeSize s_DataTypeSizes[] = {
    {"i1", 4},  {"i8", 1},  {"i16", 2},    {"u16", 2},    {"i32", 4},   {"u32", 4},   {"float", 4},
    {"i64", 8}, {"u64", 8}, {"double", 8}, {"struct", 1}, {"union", 1}, {"event", 0}, {"opaque", 0},
};

struct AccessTypeText
{
    CCLMetadataPointerEntryR87::AccessType type;
    std::string_view text;
};

constexpr AccessTypeText s_AccessTypeTexts[] = {
    {CCLMetadataPointerEntryR87::AT_READ_ONLY, "RO"},
    {CCLMetadataPointerEntryR87::AT_WRITE_ONLY, "WO"},
    {CCLMetadataPointerEntryR87::AT_READ_WRITE, "RW"},
};

const size_t s_AccessTypeToken = 9;
const size_t s_VolatileToken = 10;
const size_t s_RestrictToken = 11;
const size_t s_LabelCountToken = 1;
const size_t s_LabelsToken = 2;
const size_t s_AddressSpaceToken = 1;
const size_t s_MemorySizeToken = 2;

const unsigned int s_ImageSlotBytes = 32;
const unsigned int s_PointerSlotBytes = 16;
} // namespace

// --- CCLMetadataEntry
// ---------------------------------------------------------------------------------------

bool CCLMetadataEntry::FromEntry(const CCLMetadataEntry& entry)
{
    if (&entry == this)
    {
        return false;
    }
    m_vstrTokens = entry.GetTokens();
    return true;
}

bool CCLMetadataEntry::FromString(const std::string& strEntry)
{
    m_vstrTokens = SplitAt(strEntry, s_TokenSeparator);
    if (m_vstrTokens.size() < 2)
    {
        return false;
    }
    std::string& strKeyword = m_vstrTokens[0];
    if (strKeyword.empty() || strKeyword[0] != s_LineStart)
    {
        return false;
    }
    strKeyword.erase(0, 1);
    return true;
}

std::string CCLMetadataEntry::ToString() const
{
    if (m_vstrTokens.empty())
    {
        return "";
    }
    return s_LineStart + Join(m_vstrTokens.begin(), m_vstrTokens.end());
}

std::string CCLMetadataEntry::GetEntryType() const
{
    return m_vstrTokens.empty() ? "" : m_vstrTokens[0];
}

const std::vector<std::string>& CCLMetadataEntry::GetTokens() const
{
    return m_vstrTokens;
}

// --- CCLMetadataTypedEntry
// ----------------------------------------------------------------------------------

CCLMetadataTypedEntry::CCLMetadataTypedEntry(const std::string& strKeyword, unsigned int nTokens)
    : m_pstrKeyword(&strKeyword)
{
    m_vstrTokens.assign(nTokens, "");
    m_vstrTokens[0] = strKeyword;
}

bool CCLMetadataTypedEntry::FromEntry(const CCLMetadataEntry& entry)
{
    return FromEntryOfCount(entry, *m_pstrKeyword, NumTokens());
}

bool CCLMetadataTypedEntry::FromEntryOfCount(const CCLMetadataEntry& entry, const std::string& strKeyword,
                                             unsigned int nTokens)
{
    if (&entry == this)
    {
        return false;
    }
    const std::vector<std::string>& vstrTokens = entry.GetTokens();
    if (vstrTokens.size() != nTokens || vstrTokens[0] != strKeyword)
    {
        return false;
    }
    m_vstrTokens = vstrTokens;
    return true;
}

std::string CCLMetadataTypedEntry::GetText(size_t nToken) const
{
    return HasExpectedCount() ? m_vstrTokens[nToken] : "";
}

void CCLMetadataTypedEntry::SetText(size_t nToken, const std::string& strValue)
{
    if (HasExpectedCount())
    {
        m_vstrTokens[nToken] = strValue;
    }
}

unsigned int CCLMetadataTypedEntry::GetNumber(size_t nToken) const
{
    return HasExpectedCount() ? stringTo<unsigned int>(m_vstrTokens[nToken]) : 0;
}

void CCLMetadataTypedEntry::SetNumber(size_t nToken, unsigned int nValue)
{
    SetText(nToken, toString(nValue));
}

// --- mem64bitABI
// --------------------------------------------------------------------------------------------

const std::string CCLMetadataMem64bitABIEntry::ClassEntryType = "mem64bitABI";

CCLMetadataMem64bitABIEntry::CCLMetadataMem64bitABIEntry() : CCLMetadataTypedEntry(ClassEntryType, 1) {}

bool CCLMetadataMem64bitABIEntry::FromEntry(const CCLMetadataEntry& entry)
{
    if (FromEntryOfCount(entry, ClassEntryType, NumTokens()))
    {
        return true;
    }
    // The marker with one empty field, the only form of it that the line reader passes.
    const std::vector<std::string>& vstrTokens = entry.GetTokens();
    const bool bMarkerWithEmptyField = vstrTokens.size() == 2 && vstrTokens[1].empty();
    return bMarkerWithEmptyField && FromEntryOfCount(entry, ClassEntryType, 2);
}

// --- Constant-buffer slots
// ----------------------------------------------------------------------------------

unsigned int CCLMetadataImageEntry::GetConstantBufferEntrySize() const
{
    return s_ImageSlotBytes;
}

unsigned int CCLMetadataPointerEntry::GetConstantBufferEntrySize() const
{
    return s_PointerSlotBytes;
}

unsigned int CCLMetadataValueEntry::GetElementSize() const
{
    const std::string strType = GetDataType();
    for (const DataTypeSize& entry : s_DataTypeSizes)
    {
        if (entry.name == strType)
        {
            return entry.bytes;
        }
    }
    return 0;
}

unsigned int CCLMetadataValueEntry::GetConstantBufferEntrySize() const
{
    // Every element takes at least one 32-bit component, and the argument whole 16-byte slots. A count that
    // no constant buffer holds gives the largest size, which no slot layout accepts, rather than wrapping
    // round to a small one.
    const uint64_t nElementBytes = std::max(GetElementSize(), 4u);
    const uint64_t nBytes = (uint64_t{GetNumberOfElements()} * nElementBytes + 15u) & ~uint64_t{15};
    return static_cast<unsigned int>(std::min<uint64_t>(nBytes, std::numeric_limits<unsigned int>::max()));
}

// --- Pointer forms of later revisions
// -----------------------------------------------------------------------

CCLMetadataPointerEntryR87::CCLMetadataPointerEntryR87()
{
    m_vstrTokens.resize(10);
}

CCLMetadataPointerEntryR87::AccessType CCLMetadataPointerEntryR87::GetAccessType() const
{
    const std::string strAccess = GetText(s_AccessTypeToken);
    for (const AccessTypeText& entry : s_AccessTypeTexts)
    {
        if (entry.text == strAccess)
        {
            return entry.type;
        }
    }
    return AT_UNDEFINED;
}

void CCLMetadataPointerEntryR87::SetAccessType(AccessType accessType)
{
    for (const AccessTypeText& entry : s_AccessTypeTexts)
    {
        if (entry.type == accessType)
        {
            SetText(s_AccessTypeToken, std::string(entry.text));
            return;
        }
    }
}

CCLMetadataPointerEntryR100::CCLMetadataPointerEntryR100()
{
    m_vstrTokens.resize(12);
}

bool CCLMetadataPointerEntryR100::GetVolatileBit() const
{
    return GetText(s_VolatileToken) == "1";
}

void CCLMetadataPointerEntryR100::SetVolatileBit(bool bVolatileBit)
{
    SetText(s_VolatileToken, bVolatileBit ? "1" : "0");
}

bool CCLMetadataPointerEntryR100::GetRestrictBit() const
{
    return GetText(s_RestrictToken) == "1";
}

void CCLMetadataPointerEntryR100::SetRestrictBit(bool bRestrictBit)
{
    SetText(s_RestrictToken, bRestrictBit ? "1" : "0");
}

// --- function
// -----------------------------------------------------------------------------------------------

const std::string CCLMetadataFunctionEntry::ClassEntryType = "function";

CCLMetadataFunctionEntry::CCLMetadataFunctionEntry() : CCLMetadataTypedEntry(ClassEntryType, 3) {}

bool CCLMetadataFunctionEntry::FromEntry(const CCLMetadataEntry& entry)
{
    if (&entry == this)
    {
        return false;
    }
    // A line with several labels arrives as one field per label; the entry keeps them joined.
    const std::vector<std::string>& vstrTokens = entry.GetTokens();
    if (vstrTokens.size() < NumTokens() || vstrTokens[0] != ClassEntryType)
    {
        return false;
    }
    std::vector<std::string> vstrJoined(vstrTokens.begin(), vstrTokens.begin() + s_LabelsToken);
    vstrJoined.push_back(Join(vstrTokens.begin() + s_LabelsToken, vstrTokens.end()));
    m_vstrTokens = std::move(vstrJoined);
    return true;
}

unsigned int CCLMetadataFunctionEntry::GetFunctionLabel() const
{
    if (!HasExpectedCount())
    {
        return 0;
    }
    const std::string& strLabels = m_vstrTokens[s_LabelsToken];
    const size_t nSeparator = strLabels.find(s_TokenSeparator);
    const bool bSeveral = GetNumber(s_LabelCountToken) > 1 && nSeparator != std::string::npos;
    return stringTo<unsigned int>(bSeveral ? strLabels.substr(0, nSeparator) : strLabels);
}

void CCLMetadataFunctionEntry::SetFunctionLabels(const std::vector<unsigned int>& funcIds)
{
    if (!HasExpectedCount())
    {
        return;
    }
    std::string strLabels;
    for (size_t i = 0; i < funcIds.size(); ++i)
    {
        if (i > 0)
        {
            strLabels += s_TokenSeparator;
        }
        strLabels += toString(funcIds[i]);
    }
    SetNumber(s_LabelCountToken, static_cast<unsigned int>(funcIds.size()));
    SetText(s_LabelsToken, strLabels);
}

void CCLMetadataFunctionEntry::AddFunctionLabel(unsigned int funcId)
{
    if (!HasExpectedCount())
    {
        return;
    }
    SetNumber(s_LabelCountToken, GetNumber(s_LabelCountToken) + 1);
    std::string& strLabels = m_vstrTokens[s_LabelsToken];
    if (!strLabels.empty())
    {
        strLabels += s_TokenSeparator;
    }
    strLabels += toString(funcId);
}

// --- memory
// -------------------------------------------------------------------------------------------------

const std::string CCLMetadataMemoryEntry::ClassEntryType = "memory";

CCLMetadataMemoryEntry::CCLMetadataMemoryEntry() : CCLMetadataTypedEntry(ClassEntryType, 3) {}

bool CCLMetadataMemoryEntry::FromEntry(const CCLMetadataEntry& entry)
{
    // A memory line may leave out the size.
    return FromEntryOfCount(entry, ClassEntryType, NumTokens()) ||
           FromEntryOfCount(entry, ClassEntryType, NumTokens() - 1);
}

std::string CCLMetadataMemoryEntry::GetAddressSpace() const
{
    const bool bHasSpace = m_vstrTokens.size() == NumTokens() || m_vstrTokens.size() == NumTokens() - 1;
    return bHasSpace ? m_vstrTokens[s_AddressSpaceToken] : "";
}

void CCLMetadataMemoryEntry::SetAddressSpace(const std::string& strSpace)
{
    const bool bHasSpace = m_vstrTokens.size() == NumTokens() || m_vstrTokens.size() == NumTokens() - 1;
    if (bHasSpace)
    {
        m_vstrTokens[s_AddressSpaceToken] = strSpace;
    }
}

unsigned int CCLMetadataMemoryEntry::GetMemorySize() const
{
    return GetNumber(s_MemorySizeToken);
}

void CCLMetadataMemoryEntry::SetMemorySize(unsigned int nSize)
{
    SetNumber(s_MemorySizeToken, nSize);
}
