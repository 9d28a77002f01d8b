#pragma once

#include <CL/cl.h>

#include <cstdint>
#include <optional>

namespace StandIn::CL
{

class Context;

// A sampler object's settings as the bit field that a kernel's sampler value holds (normalized coordinates
// 0x1, addressing in 0xE, linear filter 0x20, as OpenCL C writes them); null when the handle is no sampler of
// `pContext`.
std::optional<std::uint32_t> SamplerBits(cl_sampler sampler, const Context* pContext);

} // namespace StandIn::CL
