#pragma once

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StandIn::CL
{

// The bytes of one texel of `format`, or 0 when the runtime does not support the format.
size_t TexelSize(const cl_image_format& format);

// The formats that images of this runtime support, for every image type and access.
const std::vector<cl_image_format>& SupportedImageFormats();

// Converts a fill colour (four floats for normalized and float formats, four 32-bit integers for the
// integer formats, as OpenCL passes them) to one texel of `format` at `pTexel`.
void EncodeFillColor(const cl_image_format& format, const void* pColor, std::uint8_t* pTexel);

} // namespace StandIn::CL
