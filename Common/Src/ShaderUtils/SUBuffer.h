// The host-side image of one device buffer: a typed array of points (one per work-item, texel
// or element) in one or more equally sized sub-resources, described by a BufferDesc. Every value read back
// from the device lands in one: a register captured for all work-items, an execution mask, an argument
// snapshot, the dumped constant buffer.
//
// Component values move as bytes or 32-bit words, never through float arithmetic: a 32-bit x87 build would
// quieten signalling-NaN patterns, which are integers as often as floats.
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

#include <cstddef>
#include <cstdint>

namespace ShaderUtils
{

// One point of a BF_RGBA_32F or BF_XYZW_32F buffer.
struct RGBA_32F
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    RGBA_32F() = default;
    explicit RGBA_32F(float f) : r(f), g(f), b(f), a(f) {}
};

// Floating-point comparison of the four components: a NaN equals nothing, -0.0 equals 0.0.
bool operator==(const RGBA_32F& a, const RGBA_32F& b);
bool operator!=(const RGBA_32F& a, const RGBA_32F& b);

class SUBuffer
{
public:
    // An empty buffer: description all zero, no data.
    SUBuffer() = default;
    // Deep copies: description, sizes and a new block with a copy of the bytes.
    SUBuffer(const SUBuffer& obj);
    SUBuffer& operator=(const SUBuffer& obj);
    virtual ~SUBuffer();

    // Sets the buffer up for a description: point size by format, a pitch of 0 becomes width x point size
    // (BF_RAW: a sub-resource is the description's size), array size x depth sub-resources, all zero; with
    // pData, sub-resource 0 is filled from it as packed rows. False for an unknown format, a size that
    // overflows, or a failed allocation (then width, height and size are 0). Called once, on an empty buffer.
    bool Create(const BufferDesc& desc, const void* pData);
    // The same without data, but the bytes are left unset: for a caller that writes every one of them before
    // any is read, such as a read-back of a whole buffer, which then need not clear megabytes first.
    bool CreateToOverwrite(const BufferDesc& desc);
    // Builds a description with depth 1, array size 1, sample count 1 and every other field 0.
    virtual bool Create(ShaderType shaderType, std::uint32_t nWidth, std::uint32_t nHeight,
                        std::uint32_t nPitch, BufferType type, BufferFormat format, BufferUsage usage,
                        const void* pData);

    // Copies nSubResourceCount sub-resources (-1: up to the last) from pData, starting at nSubResource.
    // nSourcePitch 0 means packed source rows. False, nothing copied, without data or source, for a first
    // sub-resource not below the count, a count of 0 or a run past the last sub-resource.
    bool UpdateData(const void* pData, std::size_t nSourcePitch, std::uint32_t nSubResource,
                    std::int32_t nSubResourceCount);

    // Takes components from `other` into this buffer at the work-items that `mask` marks (inverted with
    // bInvertMask): nNumComponents (0: all) from component nSrcComponentOffset of other's point to component
    // nDestComponentOffset of this point. Sub-resource s merges under mask sub-resource s when the mask has
    // as many sub-resources, else under mask sub-resource 0. False, nothing changed, when the sizes or
    // descriptions differ, a format is not mergeable, the component range does not fit, or the mask holds
    // fewer elements than a sub-resource has points.
    bool Merge(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
               std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset, std::size_t nNumComponents);

    // The start of a sub-resource; null for an index not below the count.
    void* GetSubResource(std::uint32_t nSubResource);
    const void* GetSubResource(std::uint32_t nSubResource) const;
    // True when every byte of the sub-resource is zero (also for an index not below the count).
    bool IsBlank(std::uint32_t nSubResource) const;
    // The points of the sub-resource whose bytes are not all zero, for the execution-mask formats (16-byte
    // float points, 32-, 16- and 8-bit points); 0 for other formats and for an index not below the count.
    std::size_t GetActiveItemCount(std::uint32_t nSubResource) const;
    // GetActiveItemCount summed over every sub-resource.
    std::size_t GetTotalActiveItemCount() const;
    // Points in one sub-resource; 0 for BF_Unknown and BF_RAW.
    std::size_t GetItemCount() const;

    // A BT_Buffer is TID_3D when deeper than 1, else TID_2D when higher than 1, else TID_1D; any other type
    // answers the free GetThreadIDType.
    ThreadIDType GetThreadIDType() const;
    // A valid id of the buffer's own type, inside width, height, depth, and a sub-resource from 0 up to
    // below the count.
    bool IsValidThread(const ThreadID& threadID) const;

    // The point of one work-item at sub-resource start + point size x (x + width x (y + height x z)). False,
    // destination untouched, for another format, no data, an invalid id or an address outside the block.
    bool GetThreadValue(float* fPoint, const ThreadID& threadID) const;         // four floats, RGBA/XYZW_32F
    bool GetThreadValue(unsigned char& cPoint, const ThreadID& threadID) const; // one byte, BF_R_8
    bool GetThreadValue(unsigned char* cPoint, const ThreadID& threadID) const; // four bytes, BF_RGBA_8
    // The four 32-bit words of one work-item of a 16-byte float-format buffer, as stored.
    bool GetThreadWords(std::uint32_t* pWords, const ThreadID& threadID) const;

    // The first work-item (sub-resource, then x, then y; z 0) whose point equals the value bytewise, with an
    // id of the buffer's own type; nSubResource -1 searches every sub-resource. g_tID_Error when none.
    ThreadID FindThread(const float* fPoint, std::int32_t nSubResource) const;
    ThreadID FindThread(unsigned char cPoint, std::int32_t nSubResource) const;
    ThreadID FindThread(const unsigned char* cPoint, std::int32_t nSubResource) const;

    void GetDesc(BufferDesc& desc) const { desc = m_Desc; }
    const BufferDesc& GetDesc() const { return m_Desc; }
    std::uint32_t GetWidth() const { return m_Desc.m_nWidth; }
    std::uint32_t GetHeight() const { return m_Desc.m_nHeight; }
    std::uint32_t GetDepth() const { return m_Desc.m_nDepth; }
    std::uint32_t GetArraySize() const { return m_Desc.m_nArraySize; }
    std::uint32_t GetFirstArraySlice() const { return m_Desc.m_nFirstArraySlice; }
    std::uint32_t GetLastArraySlice() const { return m_Desc.m_nLastArraySlice; }
    BufferType GetType() const { return m_Desc.m_Type; }
    BufferFormat GetFormat() const { return m_Desc.m_Format; }
    BufferUsage GetUsage() const { return m_Desc.m_Usage; }
    std::uint32_t GetSampleCount() const { return m_Desc.m_nSampleCount; }
    std::uint32_t GetSampleQuality() const { return m_Desc.m_nSampleQuality; }
    ShaderType GetShaderType() const { return m_Desc.m_ShaderType; }
    std::size_t GetPointSize() const { return m_nPointSize; }
    std::size_t GetSubResourceSize() const { return m_nSubResourceSize; }
    std::uint32_t GetSubResourceCount() const { return m_nSubResourceCount; }
    std::size_t GetSize() const { return m_nSize; }
    void* GetData() { return m_pData; }
    const void* GetData() const { return m_pData; }

protected:
    BufferDesc m_Desc{};
    std::size_t m_nPointSize = 0;
    std::size_t m_nSubResourceSize = 0;
    std::uint32_t m_nSubResourceCount = 0;
    std::size_t m_nSize = 0;
    unsigned char* m_pData = nullptr; // malloc'ed, owned

private:
    // Merge for one point layout (the point and component types of this buffer's format): picks the mask's
    // element type by the mask's format; false for a format that is no mask.
    template <class BufferType, class ComponentType>
    bool MergeAs(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
                 std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                 std::size_t nNumComponents);
    // Merge for one point layout and one mask element type: the component range, then the copy.
    template <class BufferType, class ComponentType, class MaskType>
    bool MergeAs(const SUBuffer& other, const SUBuffer& mask, bool bInvertMask,
                 std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                 std::size_t nNumComponents);
    // The points of the sub-resource whose integer element of type T is not 0.
    template <class T>
    std::size_t CountActiveThreadsAs(std::uint32_t nSubResource) const;

    bool CreateStorage(const BufferDesc& desc, bool bZeroed);
    void CopyFrom(const SUBuffer& obj);
    bool ReadPoint(void* pDest, std::size_t nBytes, const ThreadID& threadID) const;
    ThreadID FindPoint(const void* pValue, std::size_t nBytes, std::int32_t nSubResource) const;
};

} // namespace ShaderUtils
