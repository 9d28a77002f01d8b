/*
 * Translates between the framework's buffer descriptions and OpenCL's image formats, object types
 * and copy regions. Constant tables searched from the top give the formats, and a value without a
 * row yields null, 0 or BF_Unknown instead of an error. Translating an image format to a buffer
 * format and back loses the channel order and data type, so code that must reproduce an existing
 * image has to carry its cl_image_format along.
 */
#include "CLImageFormats.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{

using namespace ShaderUtils;

// The element size is channels times bytes per channel, for example 3 x 2 = 6 for BF_RGB_16, and
// must agree with the image format beside it.
constexpr CLBufferFormatInfo s_BufferFormats[] = {
    {BF_RGBA_32F, 16, {CL_RGBA, CL_FLOAT}},        {BF_XYZW_32F, 16, {CL_RGBA, CL_FLOAT}},
    {BF_RGBA_16, 8, {CL_RGBA, CL_UNSIGNED_INT16}}, {BF_RGBA_8, 4, {CL_RGBA, CL_UNSIGNED_INT8}},
    {BF_RGB_32, 12, {CL_RGB, CL_UNSIGNED_INT32}},  {BF_RGB_16, 6, {CL_RGB, CL_UNSIGNED_INT16}},
    {BF_RGB_8, 3, {CL_RGB, CL_UNSIGNED_INT8}},     {BF_RG_32, 8, {CL_RG, CL_UNSIGNED_INT32}},
    {BF_RG_16, 4, {CL_RG, CL_UNSIGNED_INT16}},     {BF_RG_8, 2, {CL_RG, CL_UNSIGNED_INT8}},
    {BF_R_32, 4, {CL_R, CL_UNSIGNED_INT32}},       {BF_R_16, 2, {CL_R, CL_UNSIGNED_INT16}},
    {BF_R_8, 1, {CL_R, CL_UNSIGNED_INT8}},
};

struct ChannelWidth
{
    cl_channel_type type;
    unsigned int nBits;
};
constexpr ChannelWidth s_ChannelWidths[] = {
    {CL_SNORM_INT8, 8},    {CL_UNORM_INT8, 8},      {CL_SIGNED_INT8, 8},      {CL_UNSIGNED_INT8, 8},
    {CL_SNORM_INT16, 16},  {CL_UNORM_INT16, 16},    {CL_UNORM_SHORT_565, 16}, {CL_UNORM_SHORT_555, 16},
    {CL_SIGNED_INT16, 16}, {CL_UNSIGNED_INT16, 16}, {CL_HALF_FLOAT, 16},      {CL_UNORM_INT_101010, 32},
    {CL_SIGNED_INT32, 32}, {CL_UNSIGNED_INT32, 32}, {CL_FLOAT, 32},           {CL_UNORM_INT24, 24},
};

// Channel orders by the number of channels that a description counts, and the formats per width.
struct OrderClass
{
    // Padding and stencil count as channels: CL_Rx sits with the two-channel orders and CL_RGBx
    // with the four-channel ones.
    cl_channel_order order;
    BufferFormat by8, by16, by32;
};
constexpr OrderClass s_OrderClasses[] = {
    {CL_R, BF_R_8, BF_R_16, BF_R_32},
    {CL_A, BF_R_8, BF_R_16, BF_R_32},
    {CL_INTENSITY, BF_R_8, BF_R_16, BF_R_32},
    {CL_LUMINANCE, BF_R_8, BF_R_16, BF_R_32},
    {CL_DEPTH, BF_R_8, BF_R_16, BF_R_32},
    {CL_RG, BF_RG_8, BF_RG_16, BF_RG_32},
    {CL_RA, BF_RG_8, BF_RG_16, BF_RG_32},
    {CL_Rx, BF_RG_8, BF_RG_16, BF_RG_32},
    {CL_DEPTH_STENCIL, BF_RG_8, BF_RG_16, BF_RG_32},
    {CL_RGB, BF_RGB_8, BF_RGB_16, BF_RGB_32},
    {CL_RGx, BF_RGB_8, BF_RGB_16, BF_RGB_32},
    {CL_sRGB, BF_RGB_8, BF_RGB_16, BF_RGB_32},
    {CL_RGBA, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_BGRA, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_ARGB, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_RGBx, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_sRGBx, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_sRGBA, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_sBGRA, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
    {CL_ABGR, BF_RGBA_8, BF_RGBA_16, BF_RGBA_32F},
};

} // namespace

const CLBufferFormatInfo* FindBufferFormat(ShaderUtils::BufferFormat format)
{
    for (const CLBufferFormatInfo& info : s_BufferFormats)
    {
        if (info.format == format)
        {
            return &info;
        }
    }
    return nullptr;
}

// Array sizes 0 and 1 both mean a plain image. A 3-D texture ignores its array size, since OpenCL
// has no 3-D image arrays.
cl_mem_object_type ImageObjectType(const ShaderUtils::BufferDesc& desc)
{
    const bool bArray = desc.m_nArraySize > 1;
    switch (desc.m_Type)
    {
    case BT_Texture_1D:
        return bArray ? CL_MEM_OBJECT_IMAGE1D_ARRAY : CL_MEM_OBJECT_IMAGE1D;
    case BT_Texture_2D:
        return bArray ? CL_MEM_OBJECT_IMAGE2D_ARRAY : CL_MEM_OBJECT_IMAGE2D;
    case BT_Texture_3D:
        return CL_MEM_OBJECT_IMAGE3D;
    default:
        return 0;
    }
}

unsigned int ImgChannelTypeToSize(unsigned int channelType)
{
    for (const ChannelWidth& width : s_ChannelWidths)
    {
        if (width.type == channelType)
        {
            return width.nBits;
        }
    }
    return 0;
}

// Only the channel count and width survive. CL_BGRA with CL_UNORM_INT8 has 8 bits and gives
// BF_RGBA_8, for which FindBufferFormat then names CL_RGBA with CL_UNSIGNED_INT8.
ShaderUtils::BufferFormat ImgFormatToBufferFormat(cl_image_format format)
{
    const unsigned int nBits = ImgChannelTypeToSize(format.image_channel_data_type);
    for (const OrderClass& orderClass : s_OrderClasses)
    {
        if (orderClass.order != format.image_channel_order)
        {
            continue;
        }
        switch (nBits)
        {
        case 8:
            return orderClass.by8;
        case 16:
            return orderClass.by16;
        case 32:
            return orderClass.by32;
        // A 24-bit or unknown channel type ends here, even when the order is in the table.
        default:
            return BF_Unknown;
        }
    }
    return BF_Unknown;
}

// Element 3 of a 1-D array starts at {0, 3, 0}, slice 3 of a 2-D array or a 3-D image at {0, 0,
// 3}.
void CLImageExtent::SliceOrigin(std::size_t s, std::size_t origin[3]) const
{
    origin[0] = 0;
    origin[1] = bOneDArray ? s : 0;
    origin[2] = bOneDArray ? 0 : s;
}

void CLImageExtent::SliceRegion(std::size_t region[3]) const
{
    region[0] = nWidth;
    region[1] = nRows;
    region[2] = 1;
}

// A 1-D array of 5 elements, 64 wide, gives {64, 5, 1}; a 2-D array of 5 slices of 64 x 32 gives
// {64, 32, 5}.
void CLImageExtent::WholeRegion(std::size_t region[3]) const
{
    region[0] = nWidth;
    region[1] = bOneDArray ? nSlices : nRows;
    region[2] = bOneDArray ? 1 : nSlices;
}

CLImageExtent ImageExtentOf(const ShaderUtils::BufferDesc& desc)
{
    CLImageExtent extent;
    extent.nWidth = desc.m_nWidth;
    // Unset sizes count as 1, because OpenCL rejects a region with a 0 in it. The width is passed
    // on as it is, so an empty image keeps width 0.
    const std::size_t nArray = std::max<std::size_t>(desc.m_nArraySize, 1);
    switch (desc.m_Type)
    {
    case BT_Texture_1D:
        extent.nSlices = nArray;
        // This must use the same limit as ImageObjectType, or the coordinates would not fit the
        // kind of image that was created.
        extent.bOneDArray = nArray > 1;
        break;
    case BT_Texture_2D:
        extent.nRows = std::max<std::size_t>(desc.m_nHeight, 1);
        extent.nSlices = nArray;
        break;
    case BT_Texture_3D:
        extent.nRows = std::max<std::size_t>(desc.m_nHeight, 1);
        extent.nSlices = std::max<std::size_t>(desc.m_nDepth, 1);
        break;
    default:
        break;
    }
    return extent;
}

} // namespace NEB_ShaderDebugger
