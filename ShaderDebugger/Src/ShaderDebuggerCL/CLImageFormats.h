#pragma once

#include "ShaderDebuggerTypes.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

// How the framework's buffer vocabulary and OpenCL's image vocabulary meet.
namespace NEB_ShaderDebugger
{

// What a fresh buffer or image of a format is made of: the element size of a buffer and the image format
// of an image that the debugger creates itself (its result buffers, and copies whose original's own
// format is not known).
struct CLBufferFormatInfo
{
    ShaderUtils::BufferFormat format;
    std::uint32_t nElementSize;
    cl_image_format imageFormat;
};

// The row for a format; null for BF_RAW, BF_Unknown and every other format that has no image form.
const CLBufferFormatInfo* FindBufferFormat(ShaderUtils::BufferFormat format);

// The image object type of a description: 1-D, 2-D (arrays when the array size is above 1) and 3-D
// textures; 0 for every other type.
cl_mem_object_type ImageObjectType(const ShaderUtils::BufferDesc& desc);

// The width in bits that a channel data type gives a description: 8, 16, 24 or 32, 0 for an unknown one.
// Packed types count with the width of their class (565 as 16, 101010 as 32).
unsigned int ImgChannelTypeToSize(unsigned int channelType);

// The buffer format that describes an image's layout by its channel order and channel width; BF_Unknown
// for any order or width outside the table.
ShaderUtils::BufferFormat ImgFormatToBufferFormat(cl_image_format format);

// The layout of one image's texels as whole slices of rows: a 1-D array's elements and a 2-D array's or
// 3-D image's slices each are one slice.
struct CLImageExtent
{
    std::size_t nWidth = 0;
    std::size_t nRows = 1;   // rows per slice
    std::size_t nSlices = 1; // slices (array elements or depth)
    bool bOneDArray = false; // a 1-D array names its elements by the second coordinate

    // Origin and region of slice s for a map or a copy.
    void SliceOrigin(std::size_t s, std::size_t origin[3]) const;
    void SliceRegion(std::size_t region[3]) const;
    // Origin and region of the whole image.
    void WholeRegion(std::size_t region[3]) const;
};

// The extent of an image object described by `desc`.
CLImageExtent ImageExtentOf(const ShaderUtils::BufferDesc& desc);

} // namespace NEB_ShaderDebugger
