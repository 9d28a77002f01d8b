#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace StandIn::KernelImage
{

// What the platform needs of a kernel's metadata text: which IL function implements it, its arguments
// in order with their slots in the argument constant buffer, and its memory. Lines that the platform
// does not need are passed over.
struct KernelArgument
{
    enum class Kind
    {
        Value,         // bytes copied into the constant buffer
        GlobalPointer, // a buffer's device address
        LocalPointer,  // an offset into local memory; the size comes with the argument
        Image,         // an image, bound by its id
        Counter,       // a buffer's device address
        Sampler        // a sampler object, bound by its id; it takes no room in the constant buffer
    };

    Kind kind = Kind::Value;
    std::string name;
    std::string typeName;          // value and pointee data type ("i32", "float", "struct", ...)
    std::uint32_t nElements = 1;   // values and pointers
    std::uint32_t nCbOffset = 0;   // byte offset in cb1
    std::uint32_t nResourceId = 0; // image or sampler id, or a pointer's buffer number
    std::string imageType;         // "1D", "2D", "3D", "1DA", "2DA" ...
    bool bWritableImage = false;   // an image not declared "RO"
    std::string accessQualifier;   // "RO", "WO", "RW" (images and pointers that carry one)

    // The argument's size as clSetKernelArg must give it, 0 where a handle is expected.
    std::uint32_t ValueSize() const;
};

// A sampler that the kernel defines; one passed as an argument is an argument of the sampler kind.
struct KernelSampler
{
    std::uint32_t id = 0;
    std::uint32_t value = 0; // the sampler's OpenCL bit field (normalized, addressing, filter)
};

struct KernelMetadata
{
    std::string functionName; // "__OpenCL_" + kernel name + "_kernel"
    std::uint32_t functionNumber = 0;
    std::string deviceName;
    bool b64BitPointers = false;
    std::uint32_t localMemoryBytes = 0;
    std::uint32_t privateMemoryBytes = 0; // per work-item, in a private UAV
    std::optional<std::uint32_t> privateUavId;
    std::vector<KernelArgument> arguments;
    std::vector<KernelSampler> samplers;
};

// Parses a metadata text. Null with a reason when the text has no frame, no function number, or an argument
// line that cannot be read.
std::optional<KernelMetadata> ParseKernelMetadata(const std::string& strText, std::string& strError);

} // namespace StandIn::KernelImage
