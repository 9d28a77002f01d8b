#include "KernelMetadata.h"

#include <array>
#include <sstream>
#include <string_view>

namespace StandIn::KernelImage
{
namespace
{

// The location field of a sampler line: the sampler is passed as a kernel argument (else the kernel defines
// it, with its value in the line).
constexpr std::uint32_t g_SamplerLocationArgument = 0;

struct DataType
{
    std::string_view name;
    std::uint32_t nBytes;
};

// Bytes of one element by data type name; names not listed take 4 bytes a slot, as the compiler lays
// out an argument of unknown type.
constexpr std::array<DataType, 12> g_DataTypes = {{{"i1", 4},
                                                   {"i8", 1},
                                                   {"u8", 1},
                                                   {"i16", 2},
                                                   {"u16", 2},
                                                   {"i32", 4},
                                                   {"u32", 4},
                                                   {"float", 4},
                                                   {"i64", 8},
                                                   {"u64", 8},
                                                   {"double", 8},
                                                   {"struct", 1}}};

std::vector<std::string> SplitFields(const std::string& strLine)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(strLine);
    while (std::getline(stream, field, ':'))
    {
        fields.push_back(field);
    }
    if (!strLine.empty() && strLine.back() == ':')
    {
        fields.emplace_back();
    }
    return fields;
}

std::optional<std::uint32_t> Number(const std::string& strField)
{
    if (strField.empty() || strField.find_first_not_of("0123456789") != std::string::npos ||
        strField.size() > 9)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(strField));
}

bool IsLocalMemoryType(const std::string& strType)
{
    return strType == "hl" || strType == "l";
}

bool ReadArgument(const std::vector<std::string>& f, KernelMetadata& metadata, std::string& strError)
{
    const std::string& keyword = f[0];
    KernelArgument argument;
    auto fail = [&](const char* pWhat)
    {
        strError = std::string("the ") + keyword + " line of argument " +
                   std::to_string(metadata.arguments.size()) + " " + pWhat;
        return false;
    };
    if (keyword == "value")
    {
        auto elements = f.size() == 6 ? Number(f[3]) : std::nullopt;
        auto offset = f.size() == 6 ? Number(f[5]) : std::nullopt;
        if (!elements || !offset)
        {
            return fail("cannot be read");
        }
        argument.kind = KernelArgument::Kind::Value;
        argument.name = f[1];
        argument.typeName = f[2];
        argument.nElements = *elements;
        argument.nCbOffset = *offset;
    }
    else if (keyword == "pointer")
    {
        auto elements = f.size() >= 9 ? Number(f[3]) : std::nullopt;
        auto offset = f.size() >= 9 ? Number(f[5]) : std::nullopt;
        auto buffer = f.size() >= 9 ? Number(f[7]) : std::nullopt;
        if (!elements || !offset || !buffer)
        {
            return fail("cannot be read");
        }
        argument.kind = IsLocalMemoryType(f[6]) ? KernelArgument::Kind::LocalPointer
                                                : KernelArgument::Kind::GlobalPointer;
        argument.name = f[1];
        argument.typeName = f[2];
        argument.nElements = *elements;
        argument.nCbOffset = *offset;
        argument.nResourceId = *buffer;
        argument.accessQualifier = f.size() >= 10 ? f[9] : "RW";
    }
    else if (keyword == "image")
    {
        auto id = f.size() == 7 ? Number(f[4]) : std::nullopt;
        auto offset = f.size() == 7 ? Number(f[6]) : std::nullopt;
        if (!id || !offset)
        {
            return fail("cannot be read");
        }
        argument.kind = KernelArgument::Kind::Image;
        argument.name = f[1];
        argument.imageType = f[2];
        argument.accessQualifier = f[3];
        argument.bWritableImage = f[3] != "RO";
        argument.nResourceId = *id;
        argument.nCbOffset = *offset;
    }
    else
    {
        auto offset = f.size() == 6 ? Number(f[5]) : std::nullopt;
        if (!offset)
        {
            return fail("cannot be read");
        }
        argument.kind = KernelArgument::Kind::Counter;
        argument.name = f[1];
        argument.nCbOffset = *offset;
    }
    metadata.arguments.push_back(argument);
    return true;
}

void ReadMemory(const std::vector<std::string>& f, KernelMetadata& metadata)
{
    if (f.size() == 2 && f[1] == "64bitABI")
    {
        metadata.b64BitPointers = true;
        return;
    }
    if (f.size() != 3)
    {
        return;
    }
    std::uint32_t nSize = Number(f[2]).value_or(0);
    if (f[1].find("local") != std::string::npos)
    {
        metadata.localMemoryBytes += nSize;
    }
    else if (f[1] == "uavprivate")
    {
        metadata.privateMemoryBytes = nSize;
    }
}

} // namespace

std::uint32_t KernelArgument::ValueSize() const
{
    if (kind != Kind::Value)
    {
        return 0;
    }
    for (const DataType& type : g_DataTypes)
    {
        if (type.name == typeName)
        {
            return type.nBytes * nElements;
        }
    }
    return 4 * nElements;
}

std::optional<KernelMetadata> ParseKernelMetadata(const std::string& strText, std::string& strError)
{
    KernelMetadata metadata;
    bool bStarted = false;
    bool bEnded = false;
    bool bNumbered = false;
    std::istringstream lines(strText);
    std::string line;
    while (!bEnded && std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.empty() || line[0] != ';')
        {
            continue;
        }
        std::vector<std::string> f = SplitFields(line.substr(1));
        const std::string& keyword = f[0];
        if (keyword == "ARGSTART" && f.size() == 2)
        {
            bStarted = true;
            metadata.functionName = f[1];
        }
        else if (!bStarted)
        {
            continue;
        }
        else if (keyword == "ARGEND")
        {
            bEnded = true;
        }
        else if (keyword == "uniqueid" && f.size() == 2 && Number(f[1]))
        {
            metadata.functionNumber = *Number(f[1]);
            bNumbered = true;
        }
        else if (keyword == "device" && f.size() == 2)
        {
            metadata.deviceName = f[1];
        }
        else if (keyword == "mem64bitABI")
        {
            metadata.b64BitPointers = true;
        }
        else if (keyword == "memory")
        {
            ReadMemory(f, metadata);
        }
        else if (keyword == "privateid" && f.size() == 2 && Number(f[1]))
        {
            metadata.privateUavId = *Number(f[1]);
        }
        else if (keyword == "sampler" && f.size() == 5 && Number(f[2]) && Number(f[3]) && Number(f[4]))
        {
            if (*Number(f[3]) == g_SamplerLocationArgument)
            {
                KernelArgument argument;
                argument.kind = KernelArgument::Kind::Sampler;
                argument.name = f[1];
                argument.typeName = "sampler_t";
                argument.nResourceId = *Number(f[2]);
                metadata.arguments.push_back(argument);
            }
            else
            {
                metadata.samplers.push_back({*Number(f[2]), *Number(f[4])});
            }
        }
        else if (keyword == "value" || keyword == "pointer" || keyword == "image" || keyword == "counter")
        {
            if (!ReadArgument(f, metadata, strError))
            {
                return std::nullopt;
            }
        }
    }
    if (!bStarted || !bEnded)
    {
        strError = "the metadata has no ARGSTART and ARGEND frame";
        return std::nullopt;
    }
    if (!bNumbered)
    {
        strError = "the metadata names no function number (uniqueid)";
        return std::nullopt;
    }
    return metadata;
}

} // namespace StandIn::KernelImage
