#include "Machine/Exec.h"

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace StandIn::Machine
{
namespace
{
using U = std::uint32_t;

// Which of the four result components each stored channel holds, for the channel orders the device reads.
struct OrderRow
{
    U order;
    U nChannels;
    std::array<int, 4> component; // -1: unused
    bool bAlpha;
};
constexpr OrderRow g_Orders[] = {
    {CL_R, 1, {0, -1, -1, -1}, false},         {CL_A, 1, {3, -1, -1, -1}, true},
    {CL_RG, 2, {0, 1, -1, -1}, false},         {CL_RA, 2, {0, 3, -1, -1}, true},
    {CL_RGBA, 4, {0, 1, 2, 3}, true},          {CL_BGRA, 4, {2, 1, 0, 3}, true},
    {CL_ARGB, 4, {3, 0, 1, 2}, true},          {CL_INTENSITY, 1, {0, -1, -1, -1}, true},
    {CL_LUMINANCE, 1, {0, -1, -1, -1}, false},
};

enum class Class : std::uint8_t
{
    Normalized, // read as floats in [0, 1] or [-1, 1]
    Float,
    SignedInt,
    UnsignedInt
};
struct TypeRow
{
    U type;
    U size;
    Class cls;
};
constexpr TypeRow g_Types[] = {
    {CL_SNORM_INT8, 1, Class::Normalized},      {CL_SNORM_INT16, 2, Class::Normalized},
    {CL_UNORM_INT8, 1, Class::Normalized},      {CL_UNORM_INT16, 2, Class::Normalized},
    {CL_SIGNED_INT8, 1, Class::SignedInt},      {CL_SIGNED_INT16, 2, Class::SignedInt},
    {CL_SIGNED_INT32, 4, Class::SignedInt},     {CL_UNSIGNED_INT8, 1, Class::UnsignedInt},
    {CL_UNSIGNED_INT16, 2, Class::UnsignedInt}, {CL_UNSIGNED_INT32, 4, Class::UnsignedInt},
    {CL_HALF_FLOAT, 2, Class::Float},           {CL_FLOAT, 4, Class::Float},
};

template <typename Row, std::size_t N>
const Row* Find(const Row (&rows)[N], U key, U Row::*field)
{
    for (const Row& row : rows)
        if (row.*field == key)
            return &row;
    return nullptr;
}

// One texel's channel read as the kernel sees it: float bits for normalized and float types, the integer
// for integer types.
U ReadChannel(const std::byte* p, const TypeRow& type)
{
    U raw = 0;
    std::memcpy(&raw, p, type.size);
    switch (type.type)
    {
    case CL_SNORM_INT8:
        return Bits(std::max(-1.0f, static_cast<float>(static_cast<std::int8_t>(raw)) / 127.0f));
    case CL_SNORM_INT16:
        return Bits(std::max(-1.0f, static_cast<float>(static_cast<std::int16_t>(raw)) / 32767.0f));
    case CL_UNORM_INT8:
        return Bits(static_cast<float>(raw) / 255.0f);
    case CL_UNORM_INT16:
        return Bits(static_cast<float>(raw) / 65535.0f);
    case CL_SIGNED_INT8:
        return static_cast<U>(static_cast<std::int32_t>(static_cast<std::int8_t>(raw)));
    case CL_SIGNED_INT16:
        return static_cast<U>(static_cast<std::int32_t>(static_cast<std::int16_t>(raw)));
    case CL_HALF_FLOAT:
        return HalfToFloatBits(raw);
    default:
        return raw;
    }
}

// The conversions of a store: normalized types round to nearest and saturate, integer types saturate.
void WriteChannel(std::byte* p, const TypeRow& type, U value)
{
    const float f = AsFloat(value);
    const auto unorm = [&](float scale)
    { return static_cast<U>(std::nearbyint(std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f) * scale)); };
    const auto snorm = [&](float scale)
    {
        return static_cast<U>(static_cast<std::int32_t>(
            std::nearbyint(std::clamp(std::isnan(f) ? 0.0f : f, -1.0f, 1.0f) * scale)));
    };
    const auto sat = [&](std::int64_t low, std::int64_t high)
    { return static_cast<U>(std::clamp<std::int64_t>(static_cast<std::int32_t>(value), low, high)); };
    U raw = value;
    switch (type.type)
    {
    case CL_SNORM_INT8:
        raw = snorm(127.0f);
        break;
    case CL_SNORM_INT16:
        raw = snorm(32767.0f);
        break;
    case CL_UNORM_INT8:
        raw = unorm(255.0f);
        break;
    case CL_UNORM_INT16:
        raw = unorm(65535.0f);
        break;
    case CL_SIGNED_INT8:
        raw = sat(-128, 127);
        break;
    case CL_SIGNED_INT16:
        raw = sat(-32768, 32767);
        break;
    case CL_UNSIGNED_INT8:
        raw = std::min<U>(value, 255);
        break;
    case CL_UNSIGNED_INT16:
        raw = std::min<U>(value, 65535);
        break;
    case CL_HALF_FLOAT:
        raw = FloatBitsToHalf(Bits(f));
        break;
    default:
        break;
    }
    std::memcpy(p, &raw, type.size);
}

// A bound image with its format looked up once per instruction.
struct ImageView
{
    const Image* image = nullptr;
    const OrderRow* order = nullptr;
    const TypeRow* type = nullptr;
    std::uint64_t texelSize = 0, rowPitch = 0, slicePitch = 0;

    std::string Open(const Image* bound)
    {
        image = bound;
        if (image == nullptr)
            return "no image is bound";
        order = Find(g_Orders, image->format.channelOrder, &OrderRow::order);
        type = Find(g_Types, image->format.channelType, &TypeRow::type);
        if (order == nullptr || type == nullptr)
            return "the image format is not supported";
        texelSize = static_cast<std::uint64_t>(order->nChannels) * type->size;
        rowPitch = image->rowPitch != 0 ? image->rowPitch : texelSize * image->width;
        slicePitch = image->slicePitch != 0 ? image->slicePitch : rowPitch * image->height;
        return {};
    }

    std::byte* Texel(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        if (x < 0 || y < 0 || z < 0 || x >= image->width || y >= image->height || z >= image->depth)
            return nullptr;
        const std::uint64_t offset = static_cast<std::uint64_t>(z) * slicePitch +
                                     static_cast<std::uint64_t>(y) * rowPitch +
                                     static_cast<std::uint64_t>(x) * texelSize;
        if (offset > image->bytes.size() || texelSize > image->bytes.size() - offset)
            return nullptr;
        return image->bytes.data() + offset;
    }

    // Missing channels read as 0, and alpha as 1 (1.0f for float-class types).
    void Read(const std::byte* texel, std::array<U, 4>& out) const
    {
        const bool bFloat = type->cls == Class::Normalized || type->cls == Class::Float;
        out = {0, 0, 0, bFloat ? g_OneFloat : 1u};
        if (texel == nullptr)
        {
            out = {0, 0, 0, 0};
            return;
        }
        for (std::size_t i = 0; i < order->nChannels; ++i)
            out[static_cast<std::size_t>(order->component[i])] = ReadChannel(texel + i * type->size, *type);
        if (order->order == CL_INTENSITY)
            out = {out[0], out[0], out[0], out[0]};
        if (order->order == CL_LUMINANCE)
            out = {out[0], out[0], out[0], bFloat ? g_OneFloat : 1u};
    }

    void Write(std::byte* texel, const std::array<U, 4>& value) const
    {
        for (std::size_t i = 0; i < order->nChannels; ++i)
            WriteChannel(texel + i * type->size, *type, value[static_cast<std::size_t>(order->component[i])]);
    }
};

std::int64_t Coordinate(const U* values, U lane, std::uint32_t extent)
{
    return extent <= 1 ? 0 : static_cast<std::int32_t>(values[lane]);
}

U OpenOrFault(Exec& exec, const Instr& instr, ImageView& view, Image::Binding binding)
{
    const std::string error = view.Open(exec.memory.ImageFor(binding, instr.a));
    if (error.empty())
        return 0;
    return exec.Fault("item " + std::to_string(instr.item) + ": " + error + " at " +
                      (binding == Image::Binding::Resource ? "resource " : "UAV ") + std::to_string(instr.a));
}

void WriteTexels(Exec& exec, const Instr& instr, const std::vector<std::array<U, 4>>& texels)
{
    for (int c = 0; c < 4; ++c)
    {
        if (!instr.dest.Writes(c))
            continue;
        U* out = exec.Result(c);
        for (U l = 0; l < exec.lanes; ++l)
            out[l] = texels[l][static_cast<std::size_t>(c)];
    }
    WriteResults(exec, instr);
}

// Integer coordinates; outside the image all four components read 0.
template <Image::Binding B>
U LoadTexel(Exec& exec, const Instr& instr, U pc)
{
    ImageView view;
    if (OpenOrFault(exec, instr, view, B) != 0)
        return g_Stop;
    const U* coords[3] = {Read(exec, instr, 0, 0, ValueKind::Int), Read(exec, instr, 0, 1, ValueKind::Int),
                          Read(exec, instr, 0, 2, ValueKind::Int)};
    std::vector<std::array<U, 4>> texels(exec.lanes);
    for (U l = 0; l < exec.lanes; ++l)
        if (exec.active[l] != 0)
            view.Read(view.Texel(Coordinate(coords[0], l, view.image->width),
                                 Coordinate(coords[1], l, view.image->height),
                                 Coordinate(coords[2], l, view.image->depth)),
                      texels[l]);
    WriteTexels(exec, instr, texels);
    return pc + 1;
}

U StoreTexel(Exec& exec, const Instr& instr, U pc)
{
    ImageView view;
    if (OpenOrFault(exec, instr, view, Image::Binding::Uav) != 0)
        return g_Stop;
    const U* coords[3] = {Read(exec, instr, 0, 0, ValueKind::Int), Read(exec, instr, 0, 1, ValueKind::Int),
                          Read(exec, instr, 0, 2, ValueKind::Int)};
    const U* values[4] = {
        Read(exec, instr, 1, 0, ValueKind::Float), Read(exec, instr, 1, 1, ValueKind::Float),
        Read(exec, instr, 1, 2, ValueKind::Float), Read(exec, instr, 1, 3, ValueKind::Float)};
    for (U l = 0; l < exec.lanes; ++l)
    {
        if (exec.active[l] == 0)
            continue;
        std::byte* texel = view.Texel(Coordinate(coords[0], l, view.image->width),
                                      Coordinate(coords[1], l, view.image->height),
                                      Coordinate(coords[2], l, view.image->depth));
        if (texel != nullptr)
            view.Write(texel, {values[0][l], values[1][l], values[2][l], values[3][l]});
    }
    return pc + 1;
}

// floor(v), limited to [-1, extent] so that no conversion overflows; NaN gives -1.
std::int64_t FloorIndex(float v, std::uint32_t extent)
{
    if (!(v >= 0.0f))
        return -1;
    const float limit = static_cast<float>(extent);
    return v >= limit ? static_cast<std::int64_t>(extent) : static_cast<std::int64_t>(std::floor(v));
}

// The texel a float coordinate names under a sampler's addressing; -1 stands for the border.
std::int64_t Address(float coordinate, std::uint32_t extent, const Sampler& sampler)
{
    if (extent <= 1 && sampler.addressing != Sampler::Addressing::Clamp)
        return 0;
    const float n = static_cast<float>(extent);
    float s = sampler.normalizedCoordinates ? coordinate : coordinate / n;
    if (!std::isfinite(s))
        return sampler.addressing == Sampler::Addressing::Clamp ? -1 : 0;
    const std::int64_t last = static_cast<std::int64_t>(extent) - 1;
    switch (sampler.addressing)
    {
    case Sampler::Addressing::Repeat:
        s = s - std::floor(s);
        return std::clamp<std::int64_t>(FloorIndex(s * n, extent), 0, last);
    case Sampler::Addressing::MirroredRepeat:
        s = std::fabs(s - 2.0f * std::nearbyint(0.5f * s));
        return std::clamp<std::int64_t>(FloorIndex(s * n, extent), 0, last);
    case Sampler::Addressing::Clamp:
    {
        if (s < 0.0f)
            return -1;
        const std::int64_t i = FloorIndex(s * n, extent);
        return i > last ? -1 : i;
    }
    case Sampler::Addressing::None:
    case Sampler::Addressing::ClampToEdge:
        break;
    }
    return std::clamp<std::int64_t>(FloorIndex(s * n, extent), 0, last);
}

U Sample(Exec& exec, const Instr& instr, U pc)
{
    ImageView view;
    if (OpenOrFault(exec, instr, view, Image::Binding::Resource) != 0)
        return g_Stop;
    const Sampler* sampler = exec.memory.SamplerFor(instr.c);
    if (sampler == nullptr || sampler->linearFilter)
        return exec.Fault(
            "item " + std::to_string(instr.item) + ": sampler " + std::to_string(instr.c) +
            (sampler == nullptr ? " is not bound" : " filters linearly, which the device does not do"));
    const U* coords[3] = {Read(exec, instr, 0, 0, ValueKind::Float),
                          Read(exec, instr, 0, 1, ValueKind::Float),
                          Read(exec, instr, 0, 2, ValueKind::Float)};
    const std::uint32_t extents[3] = {view.image->width, view.image->height, view.image->depth};
    std::vector<std::array<U, 4>> texels(exec.lanes);
    for (U l = 0; l < exec.lanes; ++l)
    {
        if (exec.active[l] == 0)
            continue;
        std::int64_t texel[3];
        bool bBorder = false;
        for (int d = 0; d < 3; ++d)
        {
            texel[d] = Address(AsFloat(coords[d][l]), extents[d], *sampler);
            bBorder = bBorder || texel[d] < 0;
        }
        if (bBorder)
        {
            const bool bFloat = view.type->cls == Class::Normalized || view.type->cls == Class::Float;
            texels[l] = {0, 0, 0, view.order->bAlpha ? 0u : (bFloat ? g_OneFloat : 1u)};
            continue;
        }
        view.Read(view.Texel(texel[0], texel[1], texel[2]), texels[l]);
    }
    WriteTexels(exec, instr, texels);
    return pc + 1;
}

// The image bound as resource `instr.a`; null (with the launch's fault set) when none is.
const Image* BoundResource(Exec& exec, const Instr& instr, const char* pQuery)
{
    const Image* image = exec.memory.ImageFor(Image::Binding::Resource, instr.a);
    if (image == nullptr)
        exec.Fault("item " + std::to_string(instr.item) + ": " + pQuery + " finds no image at resource " +
                   std::to_string(instr.a));
    return image;
}

void WriteUniform(Exec& exec, const Instr& instr, const std::array<U, 4>& value, const U* pLevel)
{
    for (int c = 0; c < 4; ++c)
    {
        if (!instr.dest.Writes(c))
            continue;
        U* out = exec.Result(c);
        for (U l = 0; l < exec.lanes; ++l)
            out[l] = pLevel == nullptr || pLevel[l] == 0 ? value[static_cast<std::size_t>(c)] : 0;
    }
    WriteResults(exec, instr);
}

// Width, height and depth (or array size) of the image at mip level x, and in w the number of levels.
// Images have the one level 0; any other level reads 0 in every component.
U ImageSize(Exec& exec, const Instr& instr, U pc)
{
    const Image* image = BoundResource(exec, instr, "resinfo");
    if (image == nullptr)
        return g_Stop;
    WriteUniform(exec, instr, {image->width, image->height, image->depth, 1},
                 Read(exec, instr, 0, 0, ValueKind::Int));
    return pc + 1;
}

// The number of elements of a buffer read as an image, in x; the other components read 0.
U BufferSize(Exec& exec, const Instr& instr, U pc)
{
    const Image* image = BoundResource(exec, instr, "bufinfo");
    if (image == nullptr)
        return g_Stop;
    WriteUniform(exec, instr, {image->width, 0, 0, 0}, nullptr);
    return pc + 1;
}

struct Row
{
    U opcode;
    Handler handler;
    ValueKind kind = ValueKind::Float;
};
const Row g_Rows[] = {
    {134, &LoadTexel<Image::Binding::Resource>},
    {224, &LoadTexel<Image::Binding::Uav>},
    {227, &StoreTexel},
    {136, &Sample},
    {135, &ImageSize, ValueKind::Int},
    {318, &BufferSize, ValueKind::Int},
};
} // namespace

void AddImageOps(OpTable& table)
{
    for (const Row& row : g_Rows)
        table[row.opcode] = {row.handler, row.kind, false};
}

} // namespace StandIn::Machine
