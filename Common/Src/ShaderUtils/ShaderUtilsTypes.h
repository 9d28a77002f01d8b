// The buffer and work-item vocabulary shared by every debugger, the engine and the device classes
//: work-item ids, shader and buffer kinds, buffer descriptions, data types and keyword lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ShaderUtils
{

enum ThreadIDType : std::int32_t
{
    TID_Unknown = 0,
    TID_1D = 1,
    TID_2D = 2,
    TID_3D = 3,
};

// One work-item, pixel or element. The default (and what Clear sets) is TID_2D at 0, 0, 0, sub-resource 0.
struct ThreadID
{
    ThreadIDType type = TID_2D;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t nSubResource = 0;

    constexpr ThreadID() = default;
    constexpr ThreadID(ThreadIDType t, std::int32_t nX, std::int32_t nY, std::int32_t nZ, std::int32_t nSub)
        : type(t), x(nX), y(nY), z(nZ), nSubResource(nSub)
    {
    }

    void Clear() { *this = ThreadID(); }
};

// TID_2D with x, y, z and sub-resource all -1: the "no valid work-item" answer. Fixed at compile time, like
// the other null constants, so that code running while the library loads never sees it unset.
extern const ThreadID g_tID_Error;

// True when the coordinates that the type uses are not negative (1-D: x; 2-D: x, y; 3-D: x, y, z); any
// other type is invalid. The sub-resource is not examined.
bool IsValid(const ThreadID& threadID);

enum ShaderType : std::int32_t
{
    ST_Unknown = 0,
    ST_Pixel = 1,
    ST_Vertex = 2,
    ST_Geometry = 3,
    ST_Geometry_SO = 4,
    ST_Hull = 5,
    ST_Domain = 6,
    ST_Compute = 7,
};

enum BufferType : std::int32_t
{
    BT_Unknown = 0,
    BT_Buffer = 1,
    BT_Texture_1D = 2,
    BT_Texture_2D = 3,
    BT_Texture_CubeMap = 4,
    BT_Texture_3D = 5,
    BT_Value = 6,       // a kernel argument passed by value
    BT_LocalBuffer = 7, // a local-memory argument
};

enum BufferFormat : std::int32_t
{
    BF_Unknown = 0,
    BF_RGBA_32F = 1,
    BF_RGBA_16 = 2,
    BF_RGBA_8 = 3,
    BF_RGB_32 = 4,
    BF_RGB_16 = 5,
    BF_RGB_8 = 6,
    BF_RG_32 = 7,
    BF_RG_16 = 8,
    BF_RG_8 = 9,
    BF_R_32 = 10,
    BF_R_16 = 11,
    BF_R_8 = 12,
    BF_RAW = 13,
    BF_XYZW_32F = 14,
};

enum BufferUsage : std::int32_t
{
    BU_Unknown = 0,
    BU_Results = 1,
    BU_ExecMask = 2,
};

enum BufferAccess : std::int32_t
{
    BA_Unknown = 0,
    BA_Read = 1,
    BA_Write = 2,
    BA_ReadWrite = 3,
};

// The description of any buffer the framework creates or reads. Devices receive and fill it, so its field
// order is part of the device interface.
struct BufferDesc
{
    BufferType m_Type = BT_Unknown;
    BufferFormat m_Format = BF_Unknown;
    BufferUsage m_Usage = BU_Unknown;
    BufferAccess m_AccessType = BA_Unknown;
    ShaderType m_ShaderType = ST_Unknown;
    std::uint32_t m_nWidth = 0;
    std::uint32_t m_nHeight = 0;
    std::uint32_t m_nDepth = 0;
    std::uint32_t m_nStride = 0;
    std::size_t m_nSize = 0; // bytes
    std::uint32_t m_nArraySize = 0;
    std::uint32_t m_nFirstArraySlice = 0;
    std::uint32_t m_nLastArraySlice = 0;
    std::size_t m_nPitch = 0; // bytes per row
    std::uint32_t m_nSampleCount = 0;
    std::uint32_t m_nSampleQuality = 0;
};

// Equal when all sixteen fields are equal.
bool operator==(const BufferDesc& a, const BufferDesc& b);
bool operator!=(const BufferDesc& a, const BufferDesc& b);

// TID_1D for buffers and 1-D textures, TID_3D for 3-D textures, TID_2D for every other type.
ThreadIDType GetThreadIDType(BufferType type);

// The data type of a result or variable component. DT_Int32 is an integer of unknown signedness.
enum DataType : std::int32_t
{
    DT_Unknown = 0,
    DT_Float32 = 1,
    DT_Int32 = 2,
    DT_SInt32 = 3,
    DT_UInt32 = 4,
    DT_Boolean = 5,
};

enum KeyWordType : std::int32_t
{
    KW_All = 0,
    KW_Op = 1,
    KW_IntOp = 2,
    KW_DoubleOp = 3,
    KW_TextureOp = 4,
    KW_UnsupportedOp = 5,
    KW_Function = 6,
    KW_Reg = 7,
    KW_Type = 8,
    KW_Semantics = 9,
    KW_Variable = 10,
    KW_Reserved = 11,
};

// The words of one class, separated by blanks.
struct KeyWords
{
    KeyWordType type = KW_All;
    std::string strKeywords;
};

using KeyWordsList = std::vector<KeyWords>;

// Frees a block of the C allocator given by reference to its pointer, and nulls the pointer.
template <typename T>
void SU_SAFE_FREE(T*& p)
{
    if (p != nullptr)
    {
        std::free(p);
        p = nullptr;
    }
}

} // namespace ShaderUtils
