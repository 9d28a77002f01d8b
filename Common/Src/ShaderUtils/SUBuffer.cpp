#include "ShaderUtils/SUBuffer.h"

#include "ShaderUtils/SUCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ShaderUtils
{

namespace
{

struct FormatInfo
{
    std::size_t nPointSize; // 0: Create refuses the format
};

// Indexed by BufferFormat, BF_Unknown to BF_XYZW_32F. Which formats merge, and as what point, component and
// mask types, is the choice of the MergeAs family.
constexpr FormatInfo kFormats[] = {
    {0},  // BF_Unknown
    {16}, // BF_RGBA_32F
    {8},  // BF_RGBA_16
    {4},  // BF_RGBA_8
    {12}, // BF_RGB_32
    {6},  // BF_RGB_16
    {3},  // BF_RGB_8
    {8},  // BF_RG_32
    {4},  // BF_RG_16
    {2},  // BF_RG_8
    {4},  // BF_R_32
    {2},  // BF_R_16
    {1},  // BF_R_8
    {1},  // BF_RAW
    {16}, // BF_XYZW_32F
};

constexpr FormatInfo kNoFormat = {0};

const FormatInfo& InfoOf(BufferFormat format)
{
    const auto nIndex = static_cast<std::size_t>(format);
    return nIndex < sizeof(kFormats) / sizeof(kFormats[0]) ? kFormats[nIndex] : kNoFormat;
}

// A mask element read as its type, from bytes: a float element never passes through float arithmetic.
template <class MaskType>
MaskType ElementAt(const unsigned char* pElement)
{
    MaskType element{};
    std::memcpy(&element, pElement, sizeof(MaskType));
    return element;
}

// An integer element marks an active work-item when it is not 0.
template <class MaskType>
bool IsActiveElement(const unsigned char* pElement)
{
    return ElementAt<MaskType>(pElement) != 0;
}

// A float element marks one when it differs from (0, 0, 0, 0) as floats compare: a NaN component is active,
// -0.0 is not. Read as words, with the sign bit dropped, which decides the same.
template <>
bool IsActiveElement<RGBA_32F>(const unsigned char* pElement)
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        if ((ElementAt<std::uint32_t>(pElement + 4 * i) & 0x7FFFFFFFu) != 0)
        {
            return true;
        }
    }
    return false;
}

bool IsAllZero(const unsigned char* pBytes, std::size_t nBytes)
{
    return std::all_of(pBytes, pBytes + nBytes, [](unsigned char c) { return c == 0; });
}

// a x b, false when it does not fit in a size_t.
bool MultiplyFits(std::size_t a, std::size_t b, std::size_t& nProduct)
{
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
    {
        return false;
    }
    nProduct = a * b;
    return true;
}

unsigned char* AllocateZeroed(std::size_t nSize)
{
    // One byte at least, so that an empty buffer still counts as created.
    return static_cast<unsigned char*>(std::calloc(std::max<std::size_t>(nSize, 1), 1));
}

unsigned char* AllocateUnset(std::size_t nSize)
{
    return static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(nSize, 1)));
}

} // namespace

bool operator==(const RGBA_32F& a, const RGBA_32F& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool operator!=(const RGBA_32F& a, const RGBA_32F& b)
{
    return !(a == b);
}

SUBuffer::SUBuffer(const SUBuffer& obj)
{
    CopyFrom(obj);
}

SUBuffer& SUBuffer::operator=(const SUBuffer& obj)
{
    if (this != &obj)
    {
        SU_SAFE_FREE(m_pData);
        CopyFrom(obj);
    }
    return *this;
}

SUBuffer::~SUBuffer()
{
    SU_SAFE_FREE(m_pData);
}

void SUBuffer::CopyFrom(const SUBuffer& obj)
{
    m_Desc = obj.m_Desc;
    m_nPointSize = obj.m_nPointSize;
    m_nSubResourceSize = obj.m_nSubResourceSize;
    m_nSubResourceCount = obj.m_nSubResourceCount;
    m_nSize = obj.m_nSize;
    m_pData = nullptr;
    if (obj.m_pData == nullptr)
    {
        return;
    }
    m_pData = AllocateZeroed(m_nSize);
    if (m_pData == nullptr)
    {
        m_Desc.m_nWidth = 0;
        m_Desc.m_nHeight = 0;
        m_nSize = 0;
        return;
    }
    std::memcpy(m_pData, obj.m_pData, m_nSize);
}

bool SUBuffer::Create(const BufferDesc& desc, const void* pData)
{
    return CreateStorage(desc, true) && (pData == nullptr || UpdateData(pData, 0, 0, 1));
}

bool SUBuffer::CreateToOverwrite(const BufferDesc& desc)
{
    return CreateStorage(desc, false);
}

bool SUBuffer::CreateStorage(const BufferDesc& desc, bool bZeroed)
{
    m_Desc = desc;
    const FormatInfo& info = InfoOf(desc.m_Format);
    if (info.nPointSize == 0)
    {
        return false;
    }
    m_nPointSize = info.nPointSize;

    bool bFits = true;
    if (desc.m_Format == BF_RAW)
    {
        m_nSubResourceSize = desc.m_nSize;
    }
    else
    {
        if (m_Desc.m_nPitch == 0)
        {
            bFits = MultiplyFits(desc.m_nWidth, m_nPointSize, m_Desc.m_nPitch);
        }
        bFits = bFits && MultiplyFits(m_Desc.m_nPitch, desc.m_nHeight, m_nSubResourceSize);
    }
    const std::uint64_t nCount = std::uint64_t{desc.m_nArraySize} * desc.m_nDepth;
    bFits = bFits && SU_CHECK(nCount <= std::numeric_limits<std::uint32_t>::max());
    m_nSubResourceCount = static_cast<std::uint32_t>(nCount);
    bFits = bFits && MultiplyFits(m_nSubResourceSize, m_nSubResourceCount, m_nSize);

    m_pData = !SU_CHECK(bFits) ? nullptr : bZeroed ? AllocateZeroed(m_nSize) : AllocateUnset(m_nSize);
    if (m_pData == nullptr)
    {
        m_Desc.m_nWidth = 0;
        m_Desc.m_nHeight = 0;
        m_nSize = 0;
        m_nSubResourceSize = 0;
        m_nSubResourceCount = 0;
        return false;
    }
    return true;
}

bool SUBuffer::Create(ShaderType shaderType, std::uint32_t nWidth, std::uint32_t nHeight,
                      std::uint32_t nPitch, BufferType type, BufferFormat format, BufferUsage usage,
                      const void* pData)
{
    BufferDesc desc;
    desc.m_ShaderType = shaderType;
    desc.m_nWidth = nWidth;
    desc.m_nHeight = nHeight;
    desc.m_nPitch = nPitch;
    desc.m_Type = type;
    desc.m_Format = format;
    desc.m_Usage = usage;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSampleCount = 1;
    desc.m_nSampleQuality = 0;
    return Create(desc, pData);
}

bool SUBuffer::UpdateData(const void* pData, std::size_t nSourcePitch, std::uint32_t nSubResource,
                          std::int32_t nSubResourceCount)
{
    if (m_pData == nullptr || pData == nullptr || nSubResource >= m_nSubResourceCount)
    {
        return false;
    }
    std::uint32_t nCount = m_nSubResourceCount - nSubResource;
    if (nSubResourceCount != -1)
    {
        if (nSubResourceCount <= 0 || static_cast<std::uint32_t>(nSubResourceCount) > nCount)
        {
            return false;
        }
        nCount = static_cast<std::uint32_t>(nSubResourceCount);
    }
    unsigned char* pDest = m_pData + nSubResource * m_nSubResourceSize;
    const auto* pSource = static_cast<const unsigned char*>(pData);
    const std::size_t nBufferPitch = m_Desc.m_nPitch;
    if (nSourcePitch == 0 && nBufferPitch != 0)
    {
        nSourcePitch = std::size_t{m_Desc.m_nWidth} * m_nPointSize;
    }
    if (nSourcePitch == nBufferPitch)
    {
        std::memcpy(pDest, pSource, std::size_t{nCount} * m_nSubResourceSize);
        return true;
    }
    // A source row shorter than ours fills only its own length: the caller's data ends there.
    const std::size_t nRowBytes = std::min(nSourcePitch, nBufferPitch);
    const std::size_t nRows = std::size_t{nCount} * m_Desc.m_nHeight;
    // The rows stop at the end of the run: a BF_RAW sub-resource is its description's size, which its pitch
    // and height need not add up to.
    const std::size_t nRunBytes = std::size_t{nCount} * m_nSubResourceSize;
    for (std::size_t nRow = 0; nRow < nRows && nRow * nBufferPitch < nRunBytes; ++nRow)
    {
        const std::size_t nOffset = nRow * nBufferPitch;
        std::memcpy(pDest + nOffset, pSource + nRow * nSourcePitch, std::min(nRowBytes, nRunBytes - nOffset));
    }
    return true;
}

template <class BufferType, class ComponentType, class MaskType>
bool SUBuffer::MergeAs(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
                       std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                       std::size_t nNumComponents)
{
    static_assert(sizeof(BufferType) % sizeof(ComponentType) == 0);
    constexpr std::size_t nComponents = sizeof(BufferType) / sizeof(ComponentType);
    if (nNumComponents == 0)
    {
        nNumComponents = nComponents;
    }
    if (!SU_CHECK(nNumComponents <= nComponents && nDestComponentOffset <= nComponents - nNumComponents &&
                  nSrcComponentOffset <= nComponents - nNumComponents))
    {
        return false;
    }
    if (m_nSubResourceCount == 0)
    {
        return true;
    }
    if (m_pData == nullptr || other.m_pData == nullptr || mask.m_pData == nullptr)
    {
        return false;
    }
    const std::size_t nPoints = m_nSubResourceSize / sizeof(BufferType);
    if (!SU_CHECK(mask.m_nSubResourceCount > 0 && mask.m_nSubResourceSize / sizeof(MaskType) >= nPoints))
    {
        return false;
    }
    // In a 3-D dispatch each slice has its own mask when the mask has as many; otherwise slice 0 serves all.
    const bool bMaskPerSlice = mask.m_nSubResourceCount >= m_nSubResourceCount;
    const std::size_t nCopyBytes = nNumComponents * sizeof(ComponentType);
    for (std::uint32_t s = 0; s < m_nSubResourceCount; ++s)
    {
        unsigned char* pDest = m_pData + s * m_nSubResourceSize;
        const unsigned char* pSource = other.m_pData + s * m_nSubResourceSize;
        const unsigned char* pMask = mask.m_pData + (bMaskPerSlice ? s : 0u) * mask.m_nSubResourceSize;
        for (std::size_t i = 0; i < nPoints; ++i)
        {
            if (IsActiveElement<MaskType>(pMask + i * sizeof(MaskType)) != bInvertMask)
            {
                std::memcpy(pDest + i * sizeof(BufferType) + nDestComponentOffset * sizeof(ComponentType),
                            pSource + i * sizeof(BufferType) + nSrcComponentOffset * sizeof(ComponentType),
                            nCopyBytes);
            }
        }
    }
    return true;
}

template <class BufferType, class ComponentType>
bool SUBuffer::MergeAs(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
                       std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                       std::size_t nNumComponents)
{
    switch (mask.GetFormat())
    {
    case BF_RGBA_32F:
    case BF_XYZW_32F:
        return MergeAs<BufferType, ComponentType, RGBA_32F>(other, mask, bInvertMask, nDestComponentOffset,
                                                            nSrcComponentOffset, nNumComponents);
    case BF_RGBA_8:
    case BF_RG_16:
    case BF_R_32:
        return MergeAs<BufferType, ComponentType, std::uint32_t>(
            other, mask, bInvertMask, nDestComponentOffset, nSrcComponentOffset, nNumComponents);
    case BF_RG_8:
    case BF_R_16:
        return MergeAs<BufferType, ComponentType, std::uint16_t>(
            other, mask, bInvertMask, nDestComponentOffset, nSrcComponentOffset, nNumComponents);
    case BF_R_8:
        return MergeAs<BufferType, ComponentType, std::uint8_t>(
            other, mask, bInvertMask, nDestComponentOffset, nSrcComponentOffset, nNumComponents);
    default:
        return SU_CHECK(false && "a mask format");
    }
}

bool SUBuffer::Merge(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
                     std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                     std::size_t nNumComponents)
{
    if (!SU_CHECK(other.GetWidth() == mask.GetWidth() && other.GetHeight() == mask.GetHeight() &&
                  other.GetDepth() == mask.GetDepth()) ||
        !SU_CHECK(m_Desc == other.m_Desc))
    {
        return false;
    }
    switch (m_Desc.m_Format)
    {
    case BF_RGBA_32F:
    case BF_XYZW_32F:
        return MergeAs<RGBA_32F, float>(other, mask, bInvertMask, nDestComponentOffset, nSrcComponentOffset,
                                        nNumComponents);
    case BF_RGBA_8:
        return MergeAs<std::uint32_t, std::uint8_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                    nSrcComponentOffset, nNumComponents);
    case BF_RG_16:
        return MergeAs<std::uint32_t, std::uint16_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                     nSrcComponentOffset, nNumComponents);
    case BF_R_32:
        return MergeAs<std::uint32_t, std::uint32_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                     nSrcComponentOffset, nNumComponents);
    case BF_RG_8:
        return MergeAs<std::uint16_t, std::uint8_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                    nSrcComponentOffset, nNumComponents);
    case BF_R_16:
        return MergeAs<std::uint16_t, std::uint16_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                     nSrcComponentOffset, nNumComponents);
    case BF_R_8:
        return MergeAs<std::uint8_t, std::uint8_t>(other, mask, bInvertMask, nDestComponentOffset,
                                                   nSrcComponentOffset, nNumComponents);
    default:
        return SU_CHECK(false && "a mergeable format");
    }
}

void* SUBuffer::GetSubResource(std::uint32_t nSubResource)
{
    return nSubResource < m_nSubResourceCount && m_pData != nullptr
               ? m_pData + nSubResource * m_nSubResourceSize
               : nullptr;
}

const void* SUBuffer::GetSubResource(std::uint32_t nSubResource) const
{
    return const_cast<SUBuffer*>(this)->GetSubResource(nSubResource);
}

bool SUBuffer::IsBlank(std::uint32_t nSubResource) const
{
    const auto* pBytes = static_cast<const unsigned char*>(GetSubResource(nSubResource));
    return pBytes == nullptr || IsAllZero(pBytes, m_nSubResourceSize);
}

template <class T>
std::size_t SUBuffer::CountActiveThreadsAs(std::uint32_t nSubResource) const
{
    const auto* pBytes = static_cast<const unsigned char*>(GetSubResource(nSubResource));
    if (pBytes == nullptr)
    {
        return 0;
    }
    // An execution mask is counted at every capture: element by element the count keeps up with a wide
    // dispatch.
    std::size_t nActive = 0;
    const std::size_t nPoints = m_nSubResourceSize / sizeof(T);
    for (std::size_t i = 0; i < nPoints; ++i)
    {
        nActive += IsActiveElement<T>(pBytes + i * sizeof(T)) ? 1 : 0;
    }
    return nActive;
}

std::size_t SUBuffer::GetActiveItemCount(std::uint32_t nSubResource) const
{
    switch (m_Desc.m_Format)
    {
    case BF_RGBA_32F:
    case BF_XYZW_32F:
    {
        // Here a point of -0.0 components counts: any byte that is not zero does.
        const auto* pBytes = static_cast<const unsigned char*>(GetSubResource(nSubResource));
        std::size_t nActive = 0;
        for (std::size_t i = 0; pBytes != nullptr && i < m_nSubResourceSize / m_nPointSize; ++i)
        {
            nActive += IsAllZero(pBytes + i * m_nPointSize, m_nPointSize) ? 0 : 1;
        }
        return nActive;
    }
    case BF_RGBA_8:
    case BF_RG_16:
    case BF_R_32:
        return CountActiveThreadsAs<std::uint32_t>(nSubResource);
    case BF_RG_8:
    case BF_R_16:
        return CountActiveThreadsAs<std::uint16_t>(nSubResource);
    case BF_R_8:
        return CountActiveThreadsAs<std::uint8_t>(nSubResource);
    default:
        return 0;
    }
}

std::size_t SUBuffer::GetTotalActiveItemCount() const
{
    std::size_t nActive = 0;
    for (std::uint32_t s = 0; s < m_nSubResourceCount; ++s)
    {
        nActive += GetActiveItemCount(s);
    }
    return nActive;
}

std::size_t SUBuffer::GetItemCount() const
{
    if (m_Desc.m_Format == BF_RAW || InfoOf(m_Desc.m_Format).nPointSize == 0)
    {
        return 0;
    }
    return m_nSubResourceSize / InfoOf(m_Desc.m_Format).nPointSize;
}

ThreadIDType SUBuffer::GetThreadIDType() const
{
    if (m_Desc.m_Type != BT_Buffer)
    {
        return ShaderUtils::GetThreadIDType(m_Desc.m_Type);
    }
    if (m_Desc.m_nDepth > 1)
    {
        return TID_3D;
    }
    return m_Desc.m_nHeight > 1 ? TID_2D : TID_1D;
}

bool SUBuffer::IsValidThread(const ThreadID& threadID) const
{
    if (!IsValid(threadID) || threadID.type != GetThreadIDType())
    {
        return false;
    }
    const auto nWidth = static_cast<std::int64_t>(m_Desc.m_nWidth);
    const auto nHeight = static_cast<std::int64_t>(m_Desc.m_nHeight);
    const auto nDepth = static_cast<std::int64_t>(m_Desc.m_nDepth);
    bool bInside = threadID.x < nWidth;
    if (threadID.type != TID_1D)
    {
        bInside = bInside && threadID.y < nHeight;
    }
    if (threadID.type == TID_3D)
    {
        bInside = bInside && threadID.z < nDepth;
    }
    return bInside && threadID.nSubResource >= 0 &&
           static_cast<std::int64_t>(threadID.nSubResource) < static_cast<std::int64_t>(m_nSubResourceCount);
}

bool SUBuffer::ReadPoint(void* pDest, std::size_t nBytes, const ThreadID& threadID) const
{
    if (m_pData == nullptr || pDest == nullptr || !IsValidThread(threadID))
    {
        return false;
    }
    // The coordinates a lower-dimensional id does not use still enter the address; callers give them 0.
    const auto nX = static_cast<std::uint64_t>(std::max(threadID.x, 0));
    const auto nY = static_cast<std::uint64_t>(std::max(threadID.y, 0));
    const auto nZ = static_cast<std::uint64_t>(std::max(threadID.z, 0));
    const std::uint64_t nIndex =
        nX + std::uint64_t{m_Desc.m_nWidth} * (nY + std::uint64_t{m_Desc.m_nHeight} * nZ);
    const std::uint64_t nOffset =
        std::uint64_t{static_cast<std::uint32_t>(threadID.nSubResource)} * m_nSubResourceSize +
        m_nPointSize * nIndex;
    if (nOffset > m_nSize || nBytes > m_nSize - nOffset)
    {
        return false;
    }
    std::memcpy(pDest, m_pData + nOffset, nBytes);
    return true;
}

bool SUBuffer::GetThreadValue(float* fPoint, const ThreadID& threadID) const
{
    if (m_Desc.m_Format != BF_RGBA_32F && m_Desc.m_Format != BF_XYZW_32F)
    {
        return false;
    }
    return ReadPoint(fPoint, 16, threadID);
}

bool SUBuffer::GetThreadValue(unsigned char& cPoint, const ThreadID& threadID) const
{
    return m_Desc.m_Format == BF_R_8 && ReadPoint(&cPoint, 1, threadID);
}

bool SUBuffer::GetThreadValue(unsigned char* cPoint, const ThreadID& threadID) const
{
    return m_Desc.m_Format == BF_RGBA_8 && ReadPoint(cPoint, 4, threadID);
}

bool SUBuffer::GetThreadWords(std::uint32_t* pWords, const ThreadID& threadID) const
{
    if (m_Desc.m_Format != BF_RGBA_32F && m_Desc.m_Format != BF_XYZW_32F)
    {
        return false;
    }
    return ReadPoint(pWords, 16, threadID);
}

ThreadID SUBuffer::FindPoint(const void* pValue, std::size_t nBytes, std::int32_t nSubResource) const
{
    std::int64_t nFirst = nSubResource;
    std::int64_t nLast = nSubResource;
    if (nSubResource == -1)
    {
        nFirst = 0;
        nLast = static_cast<std::int64_t>(m_nSubResourceCount) - 1;
    }
    if (pValue == nullptr || nFirst < 0)
    {
        return g_tID_Error;
    }
    unsigned char point[16] = {};
    ThreadID id(GetThreadIDType(), 0, 0, 0, 0);
    for (std::int64_t s = nFirst; s <= nLast && s < static_cast<std::int64_t>(m_nSubResourceCount); ++s)
    {
        id.nSubResource = static_cast<std::int32_t>(s);
        for (std::uint32_t x = 0; x < m_Desc.m_nWidth && x <= 0x7FFFFFFFu; ++x)
        {
            for (std::uint32_t y = 0; y < m_Desc.m_nHeight && y <= 0x7FFFFFFFu; ++y)
            {
                id.x = static_cast<std::int32_t>(x);
                id.y = static_cast<std::int32_t>(y);
                if (ReadPoint(point, nBytes, id) && std::memcmp(point, pValue, nBytes) == 0)
                {
                    return id;
                }
            }
        }
    }
    return g_tID_Error;
}

ThreadID SUBuffer::FindThread(const float* fPoint, std::int32_t nSubResource) const
{
    if (m_Desc.m_Format != BF_RGBA_32F && m_Desc.m_Format != BF_XYZW_32F)
    {
        return g_tID_Error;
    }
    return FindPoint(fPoint, 16, nSubResource);
}

ThreadID SUBuffer::FindThread(unsigned char cPoint, std::int32_t nSubResource) const
{
    if (m_Desc.m_Format != BF_R_8)
    {
        return g_tID_Error;
    }
    return FindPoint(&cPoint, 1, nSubResource);
}

ThreadID SUBuffer::FindThread(const unsigned char* cPoint, std::int32_t nSubResource) const
{
    if (m_Desc.m_Format != BF_RGBA_8)
    {
        return g_tID_Error;
    }
    return FindPoint(cPoint, 4, nSubResource);
}

} // namespace ShaderUtils
