#include "ImageFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace StandIn::CL
{
namespace
{

struct ChannelOrder
{
    cl_channel_order order;
    size_t nChannels;
    // Which colour component (0 r, 1 g, 2 b, 3 a) each stored channel takes, in storage order.
    std::array<int, 4> source;
};

constexpr ChannelOrder g_Orders[] = {
    {CL_R, 1, {0, 0, 0, 0}},    {CL_A, 1, {3, 0, 0, 0}},         {CL_RG, 2, {0, 1, 0, 0}},
    {CL_RA, 2, {0, 3, 0, 0}},   {CL_RGBA, 4, {0, 1, 2, 3}},      {CL_BGRA, 4, {2, 1, 0, 3}},
    {CL_ARGB, 4, {3, 0, 1, 2}}, {CL_INTENSITY, 1, {0, 0, 0, 0}}, {CL_LUMINANCE, 1, {0, 0, 0, 0}},
};

enum class Encoding
{
    UnsignedNormalized,
    SignedNormalized,
    Unsigned,
    Signed,
    Float,
    Half
};

struct ChannelType
{
    cl_channel_type type;
    size_t nBytes;
    Encoding encoding;
};

constexpr ChannelType g_Types[] = {
    {CL_UNORM_INT8, 1, Encoding::UnsignedNormalized},
    {CL_UNORM_INT16, 2, Encoding::UnsignedNormalized},
    {CL_SNORM_INT8, 1, Encoding::SignedNormalized},
    {CL_SNORM_INT16, 2, Encoding::SignedNormalized},
    {CL_UNSIGNED_INT8, 1, Encoding::Unsigned},
    {CL_UNSIGNED_INT16, 2, Encoding::Unsigned},
    {CL_UNSIGNED_INT32, 4, Encoding::Unsigned},
    {CL_SIGNED_INT8, 1, Encoding::Signed},
    {CL_SIGNED_INT16, 2, Encoding::Signed},
    {CL_SIGNED_INT32, 4, Encoding::Signed},
    {CL_FLOAT, 4, Encoding::Float},
    {CL_HALF_FLOAT, 2, Encoding::Half},
};

const ChannelOrder* FindOrder(cl_channel_order order)
{
    for (const ChannelOrder& entry : g_Orders)
    {
        if (entry.order == order)
        {
            return &entry;
        }
    }
    return nullptr;
}

const ChannelType* FindType(cl_channel_type type)
{
    for (const ChannelType& entry : g_Types)
    {
        if (entry.type == type)
        {
            return &entry;
        }
    }
    return nullptr;
}

// BGRA and ARGB exist only for 8-bit channels, intensity and luminance only for normalized and float ones.
bool IsCombinationValid(const ChannelOrder& order, const ChannelType& type)
{
    if (order.order == CL_BGRA || order.order == CL_ARGB)
    {
        return type.nBytes == 1;
    }
    if (order.order == CL_INTENSITY || order.order == CL_LUMINANCE)
    {
        return type.encoding == Encoding::UnsignedNormalized || type.encoding == Encoding::SignedNormalized ||
               type.encoding == Encoding::Float || type.encoding == Encoding::Half;
    }
    return true;
}

std::uint16_t FloatToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    std::uint32_t sign = (bits >> 16) & 0x8000;
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if (((bits >> 23) & 0xFF) == 0xFF)
    {
        return static_cast<std::uint16_t>(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
    }
    if (exponent >= 31)
    {
        return static_cast<std::uint16_t>(sign | 0x7C00);
    }
    if (exponent <= 0)
    {
        return static_cast<std::uint16_t>(sign);
    }
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13));
}

// One channel of a fill colour, stored in `nBytes` little-endian bytes.
void EncodeChannel(const ChannelType& type, const void* pColor, int component, std::uint8_t* pOut)
{
    float fValue;
    std::uint32_t uValue;
    const std::uint8_t* pChannel =
        static_cast<const std::uint8_t*>(pColor) + 4 * static_cast<std::size_t>(component);
    std::memcpy(&fValue, pChannel, 4);
    std::memcpy(&uValue, pChannel, 4);
    std::uint64_t stored = 0;
    const double nMax = std::ldexp(1.0, static_cast<int>(8 * type.nBytes)) - 1;
    const double nSignedMax = std::ldexp(1.0, static_cast<int>(8 * type.nBytes) - 1) - 1;
    switch (type.encoding)
    {
    case Encoding::UnsignedNormalized:
        stored =
            static_cast<std::uint64_t>(std::lround(std::clamp(static_cast<double>(fValue), 0.0, 1.0) * nMax));
        break;
    case Encoding::SignedNormalized:
        stored = static_cast<std::uint64_t>(
            std::lround(std::clamp(static_cast<double>(fValue), -1.0, 1.0) * nSignedMax));
        break;
    case Encoding::Unsigned:
        stored = std::min<std::uint64_t>(uValue, static_cast<std::uint64_t>(nMax));
        break;
    case Encoding::Signed:
    {
        std::int64_t nSigned = static_cast<std::int32_t>(uValue);
        nSigned = std::clamp<std::int64_t>(nSigned, static_cast<std::int64_t>(-nSignedMax - 1),
                                           static_cast<std::int64_t>(nSignedMax));
        stored = static_cast<std::uint64_t>(nSigned);
        break;
    }
    case Encoding::Float:
        stored = uValue;
        break;
    case Encoding::Half:
        stored = FloatToHalf(fValue);
        break;
    }
    for (size_t i = 0; i < type.nBytes; ++i)
    {
        pOut[i] = static_cast<std::uint8_t>(stored >> (8 * i));
    }
}

} // namespace

size_t TexelSize(const cl_image_format& format)
{
    const ChannelOrder* pOrder = FindOrder(format.image_channel_order);
    const ChannelType* pType = FindType(format.image_channel_data_type);
    if (pOrder == nullptr || pType == nullptr || !IsCombinationValid(*pOrder, *pType))
    {
        return 0;
    }
    return pOrder->nChannels * pType->nBytes;
}

const std::vector<cl_image_format>& SupportedImageFormats()
{
    static const std::vector<cl_image_format> formats = []
    {
        std::vector<cl_image_format> all;
        for (const ChannelOrder& order : g_Orders)
        {
            for (const ChannelType& type : g_Types)
            {
                if (IsCombinationValid(order, type))
                {
                    all.push_back({order.order, type.type});
                }
            }
        }
        return all;
    }();
    return formats;
}

void EncodeFillColor(const cl_image_format& format, const void* pColor, std::uint8_t* pTexel)
{
    const ChannelOrder* pOrder = FindOrder(format.image_channel_order);
    const ChannelType* pType = FindType(format.image_channel_data_type);
    if (pOrder == nullptr || pType == nullptr)
    {
        return;
    }
    for (size_t channel = 0; channel < pOrder->nChannels; ++channel)
    {
        EncodeChannel(*pType, pColor, pOrder->source[channel], pTexel + channel * pType->nBytes);
    }
}

} // namespace StandIn::CL
