#include "CLMetadata.h"

#include "ShaderUtils/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace
{
const char s_LineSeparator = '\n';
const unsigned int s_NoValue = 4294967295u;

// The pointer line gained the access type with revision 87 and the two bits with revision 100.
const unsigned int s_FirstRevisionR87 = 87;
const unsigned int s_FirstRevisionR100 = 100;

const std::string_view s_ConstArgKeyword = "constarg";
const std::string_view s_64BitABIAddressSpace = "64bitABI";
const std::string_view s_HardwarePrivateSpace = "hwprivate";
const std::string_view s_UavPrivateSpace = "uavprivate";
const std::string_view s_LocalSpaceMark = "local";

// One line as a plain entry. The 64-bit marker is the one line without a ":", as the library writes it.
bool ReadLine(const std::string& strLine, CCLMetadataEntry& line)
{
    if (strLine == ";" + CCLMetadataMem64bitABIEntry::ClassEntryType)
    {
        return line.FromEntry(CCLMetadataMem64bitABIEntry());
    }
    return line.FromString(strLine);
}

// Majors above 3 are of a later format, and majors 1 below minor 4 of one the entries do not describe.
bool IsAcceptedVersion(unsigned int nMajor, unsigned int nMinor)
{
    if (nMajor > 3)
    {
        return false;
    }
    return !(nMajor == 1 && nMinor <= 3);
}

template <typename T>
bool AppendAsTyped(std::vector<CCLMetadataEntry*>& vEntries, const CCLMetadataEntry& entry, T** ppTypedEntry)
{
    auto pTyped = std::make_unique<T>();
    if (!pTyped->FromEntry(entry))
    {
        return false;
    }
    // Room first, so that the list takes the entry without failing once it is no longer owned here.
    vEntries.reserve(vEntries.size() + 1);
    if (ppTypedEntry != nullptr)
    {
        *ppTypedEntry = pTyped.get();
    }
    vEntries.push_back(pTyped.release());
    return true;
}

template <typename T>
bool AppendAs(std::vector<CCLMetadataEntry*>& vEntries, const CCLMetadataEntry& entry)
{
    return AppendAsTyped<T>(vEntries, entry, nullptr);
}

using Appender = bool (*)(std::vector<CCLMetadataEntry*>&, const CCLMetadataEntry&);

struct KeywordClass
{
    const std::string& keyword;
    Appender append;
};

// The class that each keyword of a kernel's description converts to; the pointer's depends on the revision.
// A second ARGSTART or version line inside the frame is held as a plain entry.
const KeywordClass s_KeywordClasses[] = {
    {CCLMetadataDeviceEntry::ClassEntryType, &AppendAs<CCLMetadataDeviceEntry>},
    {CCLMetadataMem64bitABIEntry::ClassEntryType, &AppendAs<CCLMetadataMem64bitABIEntry>},
    {CCLMetadataUniqueIdEntry::ClassEntryType, &AppendAs<CCLMetadataUniqueIdEntry>},
    {CCLMetadataSamplerEntry::ClassEntryType, &AppendAs<CCLMetadataSamplerEntry>},
    {CCLMetadataImageEntry::ClassEntryType, &AppendAs<CCLMetadataImageEntry>},
    {CCLMetadataValueEntry::ClassEntryType, &AppendAs<CCLMetadataValueEntry>},
    {CCLMetadataCounterEntry::ClassEntryType, &AppendAs<CCLMetadataCounterEntry>},
    {CCLMetadataPrivateIdEntry::ClassEntryType, &AppendAs<CCLMetadataPrivateIdEntry>},
    {CCLMetadataUavIdEntry::ClassEntryType, &AppendAs<CCLMetadataUavIdEntry>},
    {CCLMetadataFunctionEntry::ClassEntryType, &AppendAs<CCLMetadataFunctionEntry>},
    {CCLMetadataMemoryEntry::ClassEntryType, &AppendAs<CCLMetadataMemoryEntry>},
    {CCLMetadataConstArgEntry::ClassEntryType, &AppendAs<CCLMetadataConstArgEntry>},
};

Appender PointerAppender(unsigned int nRevision)
{
    if (nRevision >= s_FirstRevisionR100)
    {
        return &AppendAs<CCLMetadataPointerEntryR100>;
    }
    if (nRevision >= s_FirstRevisionR87)
    {
        return &AppendAs<CCLMetadataPointerEntryR87>;
    }
    return &AppendAs<CCLMetadataPointerEntry>;
}

bool HasKeyword(const CCLMetadataEntry* pEntry, std::string_view keyword)
{
    return pEntry->GetEntryType() == keyword;
}
} // namespace

CCLMetadata::~CCLMetadata()
{
    DeleteEntries();
}

void CCLMetadata::DeleteEntries()
{
    for (CCLMetadataEntry* pEntry : m_vEntries)
    {
        delete pEntry;
    }
    m_vEntries.clear();
}

template <typename T>
bool CCLMetadata::AddEntryAsTypedEntry(const CCLMetadataEntry& entry, T** ppTypedEntry)
{
    return AppendAsTyped<T>(m_vEntries, entry, ppTypedEntry);
}

bool CCLMetadata::AddEntryOfKeyword(const CCLMetadataEntry& entry, unsigned int nRevision)
{
    const std::string strKeyword = entry.GetEntryType();
    if (strKeyword == CCLMetadataPointerEntry::ClassEntryType)
    {
        return PointerAppender(nRevision)(m_vEntries, entry);
    }
    for (const KeywordClass& keywordClass : s_KeywordClasses)
    {
        if (keywordClass.keyword == strKeyword)
        {
            return keywordClass.append(m_vEntries, entry);
        }
    }
    return AddEntryAsTypedEntry<CCLMetadataEntry>(entry, nullptr);
}

bool CCLMetadata::FromString(const std::string& strMetadata)
{
    DeleteEntries();
    CCLMetadataArgStartEntry* pArgStart = nullptr;
    CCLMetadataVersionEntry* pVersion = nullptr;
    // Every line feed ends a line; a text that ends in one ends with an empty line.
    std::vector<std::string> vstrLines;
    StringUtils::SplitStringIntoLines(strMetadata, vstrLines, false);
    for (const std::string& strLine : vstrLines)
    {
        CCLMetadataEntry line;
        if (!ReadLine(strLine, line))
        {
            return false;
        }
        const std::string strKeyword = line.GetEntryType();
        if (pArgStart == nullptr)
        {
            // What comes before the frame is not the kernel's.
            if (strKeyword == CCLMetadataArgStartEntry::ClassEntryType &&
                !AddEntryAsTypedEntry(line, &pArgStart))
            {
                return false;
            }
            continue;
        }
        if (pVersion == nullptr)
        {
            if (strKeyword != CCLMetadataVersionEntry::ClassEntryType)
            {
                continue;
            }
            if (!AddEntryAsTypedEntry(line, &pVersion) ||
                !IsAcceptedVersion(pVersion->GetMajor(), pVersion->GetMinor()))
            {
                return false;
            }
            continue;
        }
        if (strKeyword == CCLMetadataArgEndEntry::ClassEntryType)
        {
            CCLMetadataArgEndEntry* pArgEnd = nullptr;
            return AddEntryAsTypedEntry(line, &pArgEnd) &&
                   pArgEnd->GetFunctionName() == pArgStart->GetFunctionName();
        }
        if (!AddEntryOfKeyword(line, pVersion->GetRevision()))
        {
            return false;
        }
    }
    return true;
}

std::string CCLMetadata::ToString() const
{
    std::string strText;
    for (const CCLMetadataEntry* pEntry : m_vEntries)
    {
        strText += pEntry->ToString();
        strText += s_LineSeparator;
    }
    return strText;
}

bool CCLMetadata::IsFramed() const
{
    return !m_vEntries.empty() && HasKeyword(m_vEntries.front(), CCLMetadataArgStartEntry::ClassEntryType) &&
           HasKeyword(m_vEntries.back(), CCLMetadataArgEndEntry::ClassEntryType);
}

bool CCLMetadata::IsArgumentEntry(const CCLMetadataEntry* pEntry)
{
    return HasKeyword(pEntry, CCLMetadataImageEntry::ClassEntryType) ||
           HasKeyword(pEntry, CCLMetadataValueEntry::ClassEntryType) ||
           HasKeyword(pEntry, CCLMetadataPointerEntry::ClassEntryType) ||
           HasKeyword(pEntry, CCLMetadataCounterEntry::ClassEntryType);
}

bool CCLMetadata::IsKernelArgumentEntry(const CCLMetadataEntry* pEntry)
{
    const auto* pSampler = dynamic_cast<const CCLMetadataSamplerEntry*>(pEntry);
    return IsArgumentEntry(pEntry) ||
           (pSampler != nullptr &&
            pSampler->GetLocation() == CCLMetadataSamplerEntry::SAMPLER_LOCATION_KERNEL_ARGUMENT);
}

// The first entry of class T; a plain entry that merely bears T's keyword is passed over.
template <typename T>
T* CCLMetadata::FindFirst() const
{
    for (CCLMetadataEntry* pEntry : m_vEntries)
    {
        if (T* pTyped = dynamic_cast<T*>(pEntry))
        {
            return pTyped;
        }
    }
    return nullptr;
}

bool CCLMetadata::GetVersion(unsigned int* pMajor, unsigned int* pMinor, unsigned int* pRevision) const
{
    if (pMajor == nullptr || pMinor == nullptr || pRevision == nullptr || !IsFramed())
    {
        return false;
    }
    const CCLMetadataVersionEntry* pVersion = FindFirst<CCLMetadataVersionEntry>();
    if (pVersion == nullptr)
    {
        return false;
    }
    *pMajor = pVersion->GetMajor();
    *pMinor = pVersion->GetMinor();
    *pRevision = pVersion->GetRevision();
    return true;
}

std::string CCLMetadata::GetDeviceName() const
{
    const CCLMetadataDeviceEntry* pDevice = IsFramed() ? FindFirst<CCLMetadataDeviceEntry>() : nullptr;
    return pDevice != nullptr ? pDevice->GetDeviceName() : "";
}

std::string CCLMetadata::GetFunctionName() const
{
    if (m_vEntries.empty())
    {
        return "";
    }
    const auto* pArgStart = dynamic_cast<const CCLMetadataArgStartEntry*>(m_vEntries.front());
    return pArgStart != nullptr ? pArgStart->GetFunctionName() : "";
}

unsigned int CCLMetadata::GetFunctionNumber() const
{
    const CCLMetadataUniqueIdEntry* pUniqueId = IsFramed() ? FindFirst<CCLMetadataUniqueIdEntry>() : nullptr;
    return pUniqueId != nullptr ? pUniqueId->GetUniqueId() : 0;
}

bool CCLMetadata::Uses64BitABI() const
{
    if (!IsFramed())
    {
        return false;
    }
    for (const CCLMetadataEntry* pEntry : m_vEntries)
    {
        if (dynamic_cast<const CCLMetadataMem64bitABIEntry*>(pEntry) != nullptr)
        {
            return true;
        }
        const auto* pMemory = dynamic_cast<const CCLMetadataMemoryEntry*>(pEntry);
        if (pMemory != nullptr && pMemory->GetAddressSpace() == s_64BitABIAddressSpace)
        {
            return true;
        }
    }
    return false;
}

unsigned int CCLMetadata::GetFunctionLabel() const
{
    if (!IsFramed())
    {
        return 0;
    }
    const CCLMetadataFunctionEntry* pFunction = FindFirst<CCLMetadataFunctionEntry>();
    return pFunction != nullptr ? pFunction->GetFunctionLabel() : s_NoValue;
}

CCLMetadata::PrivateMemoryLocation CCLMetadata::GetPrivateMemoryLocation() const
{
    if (!IsFramed())
    {
        return PML_UNDEFINED;
    }
    for (const CCLMetadataEntry* pEntry : m_vEntries)
    {
        const auto* pMemory = dynamic_cast<const CCLMetadataMemoryEntry*>(pEntry);
        if (pMemory == nullptr)
        {
            continue;
        }
        const std::string strSpace = pMemory->GetAddressSpace();
        if (strSpace == s_HardwarePrivateSpace)
        {
            return PML_INDEXED_TEMP;
        }
        if (strSpace == s_UavPrivateSpace)
        {
            return PML_PRIVATE_UAV;
        }
    }
    return PML_UNDEFINED;
}

unsigned int CCLMetadata::GetPrivateMemoryNumber() const
{
    const CCLMetadataPrivateIdEntry* pPrivateId =
        IsFramed() ? FindFirst<CCLMetadataPrivateIdEntry>() : nullptr;
    return pPrivateId != nullptr ? pPrivateId->GetPrivateId() : s_NoValue;
}

unsigned int CCLMetadata::GetUavNumber() const
{
    const CCLMetadataUavIdEntry* pUavId = IsFramed() ? FindFirst<CCLMetadataUavIdEntry>() : nullptr;
    return pUavId != nullptr ? pUavId->GetUavId() : s_NoValue;
}

bool CCLMetadata::SetUavNumber(unsigned int nUavId)
{
    if (!IsFramed())
    {
        return false;
    }
    for (CCLMetadataEntry* pEntry : m_vEntries)
    {
        if (auto* pUavId = dynamic_cast<CCLMetadataUavIdEntry*>(pEntry))
        {
            pUavId->SetUavId(nUavId);
        }
    }
    return true;
}

bool CCLMetadata::SetLDSLimit(unsigned int nLDSLimit)
{
    if (!IsFramed())
    {
        return false;
    }
    for (CCLMetadataEntry* pEntry : m_vEntries)
    {
        auto* pMemory = dynamic_cast<CCLMetadataMemoryEntry*>(pEntry);
        if (pMemory != nullptr && pMemory->GetAddressSpace().find(s_LocalSpaceMark) != std::string::npos)
        {
            pMemory->SetMemorySize(nLDSLimit);
        }
    }
    return true;
}

unsigned int CCLMetadata::GetNextConstantBufferOffset() const
{
    if (!IsFramed())
    {
        return 0;
    }
    // A slot that ends beyond what 32 bits count ends at the largest value, which no layout accepts,
    // rather than wrapping round to a small end.
    uint64_t nEnd = 0;
    auto extend = [&nEnd](unsigned int nOffset, unsigned int nSize)
    { nEnd = std::max(nEnd, uint64_t{nOffset} + nSize); };
    for (const CCLMetadataEntry* pEntry : m_vEntries)
    {
        if (const auto* pImage = dynamic_cast<const CCLMetadataImageEntry*>(pEntry))
        {
            extend(pImage->GetConstantBufferOffset(), pImage->GetConstantBufferEntrySize());
        }
        else if (const auto* pValue = dynamic_cast<const CCLMetadataValueEntry*>(pEntry))
        {
            extend(pValue->GetConstantBufferOffset(), pValue->GetConstantBufferEntrySize());
        }
        else if (const auto* pPointer = dynamic_cast<const CCLMetadataPointerEntry*>(pEntry))
        {
            extend(pPointer->GetConstantBufferOffset(), pPointer->GetConstantBufferEntrySize());
        }
    }
    return static_cast<unsigned int>(std::min<uint64_t>(nEnd, std::numeric_limits<unsigned int>::max()));
}

const std::vector<CCLMetadataEntry*>& CCLMetadata::GetEntries() const
{
    return m_vEntries;
}

bool CCLMetadata::AddEntry(CCLMetadataEntry* pEntry)
{
    if (pEntry == nullptr || !IsFramed())
    {
        return false;
    }
    // Behind the version line that opens the kernel's description: a line between ARGSTART and the
    // version is not the kernel's, and a reader of the written text would drop it.
    auto position = m_vEntries.begin() + 1;
    if (position != m_vEntries.end() && dynamic_cast<CCLMetadataVersionEntry*>(*position) != nullptr)
    {
        ++position;
    }
    m_vEntries.insert(position, pEntry);
    return true;
}

bool CCLMetadata::AppendEntry(CCLMetadataEntry* pEntry)
{
    if (pEntry == nullptr)
    {
        return false;
    }
    m_vEntries.push_back(pEntry);
    return true;
}

bool CCLMetadata::RemoveEntry(CCLMetadataEntry* pEntry)
{
    const auto it = std::find(m_vEntries.begin(), m_vEntries.end(), pEntry);
    if (it == m_vEntries.end())
    {
        return false;
    }
    m_vEntries.erase(it);
    return true;
}

std::vector<CCLMetadataEntry*> CCLMetadata::GetArgumentEntries() const
{
    std::vector<CCLMetadataEntry*> vArguments;
    std::copy_if(m_vEntries.begin(), m_vEntries.end(), std::back_inserter(vArguments), IsArgumentEntry);
    return vArguments;
}

std::vector<CCLMetadataEntry*> CCLMetadata::GetKernelArgumentEntries() const
{
    std::vector<CCLMetadataEntry*> vArguments;
    std::copy_if(m_vEntries.begin(), m_vEntries.end(), std::back_inserter(vArguments), IsKernelArgumentEntry);
    return vArguments;
}

bool CCLMetadata::AddArgumentEntry(CCLMetadataEntry* pEntry)
{
    if (pEntry == nullptr || !IsFramed())
    {
        return false;
    }
    // After the last argument (a sampler passed as one included), so that a kernel-defined sampler or a
    // memory line among the arguments cannot place the new one before an argument of the kernel's own;
    // constarg lines right behind it stay with the arguments.
    const auto lastArgument = std::find_if(m_vEntries.rbegin(), m_vEntries.rend(), IsKernelArgumentEntry);
    auto position = m_vEntries.end();
    if (lastArgument != m_vEntries.rend())
    {
        position = lastArgument.base();
        while (position != m_vEntries.end() - 1 && HasKeyword(*position, s_ConstArgKeyword))
        {
            ++position;
        }
    }
    else
    {
        position = std::find_if(m_vEntries.begin(), m_vEntries.end(),
                                [](const CCLMetadataEntry* pCandidate)
                                { return HasKeyword(pCandidate, CCLMetadataFunctionEntry::ClassEntryType); });
    }
    if (position == m_vEntries.end())
    {
        return false;
    }
    m_vEntries.insert(position, pEntry);
    return true;
}

bool CCLMetadata::AddFunctionLabel(unsigned int nFuncId)
{
    if (!IsFramed())
    {
        return false;
    }
    for (auto it = m_vEntries.begin(); it != m_vEntries.end() - 1; ++it)
    {
        if (auto* pFunction = dynamic_cast<CCLMetadataFunctionEntry*>(*it))
        {
            pFunction->AddFunctionLabel(nFuncId);
            return true;
        }
    }
    auto pFunction = std::make_unique<CCLMetadataFunctionEntry>();
    pFunction->SetFunctionLabels({nFuncId});
    m_vEntries.reserve(m_vEntries.size() + 1);
    m_vEntries.insert(m_vEntries.end() - 1, pFunction.release());
    return true;
}
