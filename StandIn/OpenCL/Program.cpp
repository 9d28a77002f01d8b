#include "Program.h"

#include "Platform.h"

#include "KernelImage/ElfReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <utility>

namespace StandIn::CL
{
namespace
{

constexpr const char* g_EntryPlaceholder = ";$$$$$$$$$$";
constexpr const char* g_KernelSymbolPrefix = "__OpenCL_";
constexpr const char* g_MetadataSymbolSuffix = "_metadata";
constexpr const char* g_JustKernelOption = "-just-kernel=";

// The one kernel that builds from source: the debugger's stand-in for a dispatch it runs itself.
constexpr const char* g_DummyKernelName = "dummy";
constexpr const char* g_DummySourceWithoutSpaces = "__kernelvoiddummy(void){}";
constexpr const char* g_DummyKernelIL = "il_cs_2_0\n"
                                        "dcl_cb cb0[10]\n"
                                        "call 1\n"
                                        "endmain\n"
                                        "func 1\n"
                                        "ret\n"
                                        "endfunc\n"
                                        "end\n";
constexpr const char* g_DummyKernelMetadata = ";ARGSTART:__OpenCL_dummy_kernel\n"
                                              ";version:3:1:111\n"
                                              ";uniqueid:1\n"
                                              ";ARGEND:__OpenCL_dummy_kernel\n";

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

std::string WithoutSpaces(const std::string& strText)
{
    std::string result;
    std::copy_if(strText.begin(), strText.end(), std::back_inserter(result),
                 [](unsigned char c) { return !std::isspace(c); });
    return result;
}

// The value of "-just-kernel=NAME" among the options, or empty.
std::string JustKernel(const std::string& strOptions)
{
    std::istringstream words(strOptions);
    std::string word;
    while (words >> word)
    {
        if (word.rfind(g_JustKernelOption, 0) == 0)
        {
            return word.substr(std::string(g_JustKernelOption).size());
        }
    }
    return {};
}

// Options that the runtime knows; anything else fails the build, as a compiler would.
bool OptionsKnown(const std::string& strOptions, std::string& strLog)
{
    static const char* const known[] = {"-ignore-env",     "-use-debugil",        "-g", "-O0",
                                        "-cl-opt-disable", "-cl-kernel-arg-info", "-w", "-Werror"};
    std::istringstream words(strOptions);
    std::string word;
    while (words >> word)
    {
        bool bKnown = word.rfind(g_JustKernelOption, 0) == 0 || word.rfind("-D", 0) == 0 ||
                      word.rfind("-I", 0) == 0 || word.rfind("-cl-std=", 0) == 0 ||
                      std::find_if(std::begin(known), std::end(known),
                                   [&](const char* p) { return word == p; }) != std::end(known);
        if (!bKnown)
        {
            strLog += "error: unknown build option '" + word + "'\n";
            return false;
        }
    }
    return true;
}

// Whether the IL text's main body, before its "endmain", holds a line that is neither the version, a
// declaration nor a comment.
bool MainHasInstructions(const std::string& strIL)
{
    std::istringstream lines(strIL.substr(0, strIL.find("endmain")));
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
        {
            continue;
        }
        const std::string word = line.substr(first);
        if (word[0] != ';' && word.rfind("il_", 0) != 0 && word.rfind("dcl_", 0) != 0)
        {
            return true;
        }
    }
    return false;
}

std::shared_ptr<const KernelDefinition> BuildKernel(const std::string& strName,
                                                    KernelImage::KernelMetadata metadata, std::string strIL,
                                                    std::string& strLog)
{
    // A main body that already does its work (the debugger's generated kernels) has no placeholder to fill;
    // one without the placeholder and without instructions would run nothing.
    size_t at = strIL.find(g_EntryPlaceholder);
    if (at == std::string::npos && !MainHasInstructions(strIL))
    {
        strLog += "error: kernel " + strName + ": the IL text has no kernel-entry placeholder\n";
        return nullptr;
    }
    if (at != std::string::npos)
    {
        strIL.replace(at, std::string(g_EntryPlaceholder).size(),
                      "call " + std::to_string(metadata.functionNumber));
    }
    Machine::BuildResult built = Machine::BuildFromText(strIL);
    if (!built.ok())
    {
        strLog += "error: kernel " + strName + ": " + built.log + (EndsWith(built.log, "\n") ? "" : "\n");
        return nullptr;
    }
    auto pKernel = std::make_shared<KernelDefinition>();
    pKernel->name = strName;
    pKernel->metadata = std::move(metadata);
    pKernel->program = built.program;
    return pKernel;
}

} // namespace

bool IsBuildableImage(const std::vector<std::uint8_t>& bytes)
{
    std::string strError;
    auto reader = KernelImage::ElfReader::Parse(bytes, strError);
    return reader && reader->FindSection(".debugil") != nullptr;
}

Program::Program(std::shared_ptr<Context> pContext, std::vector<std::shared_ptr<Device>> devices,
                 std::vector<std::uint8_t> binary, std::string strSource)
    : Object(Kind::Program), m_pContext(std::move(pContext)), m_Devices(std::move(devices)),
      m_Binary(std::move(binary)), m_strSource(std::move(strSource))
{
}

bool Program::HasDevice(cl_device_id device) const
{
    return std::any_of(m_Devices.begin(), m_Devices.end(),
                       [&](const auto& pDevice)
                       { return static_cast<cl_device_id>(pDevice.get()) == device; });
}

bool Program::IsBuilt() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status == CL_BUILD_SUCCESS;
}

cl_int Program::BuildFromImage(const std::string& strOptions, std::string& strLog,
                               std::map<std::string, std::shared_ptr<const KernelDefinition>>& kernels) const
{
    std::string strError;
    auto reader = KernelImage::ElfReader::Parse(m_Binary, strError);
    const KernelImage::ElfReader::Section* pIL = reader ? reader->FindSection(".debugil") : nullptr;
    if (pIL == nullptr)
    {
        strLog += "error: the binary is no kernel image with IL text" +
                  (strError.empty() ? "" : ": " + strError) + "\n";
        return CL_BUILD_PROGRAM_FAILURE;
    }
    std::string strIL(pIL->data.begin(), pIL->data.end());
    std::string strOnly = JustKernel(strOptions);
    bool bFailed = false;
    for (const auto& symbol : reader->Symbols())
    {
        if (symbol.name.rfind(g_KernelSymbolPrefix, 0) != 0 || !EndsWith(symbol.name, g_MetadataSymbolSuffix))
        {
            continue;
        }
        std::string strName = symbol.name.substr(std::strlen(g_KernelSymbolPrefix),
                                                 symbol.name.size() - std::strlen(g_KernelSymbolPrefix) -
                                                     std::strlen(g_MetadataSymbolSuffix));
        if (!strOnly.empty() && strName != strOnly)
        {
            continue;
        }
        auto bytes = reader->SymbolBytes(symbol);
        std::string strText = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        strText = strText.substr(0, strText.find('\0'));
        auto metadata = bytes ? KernelImage::ParseKernelMetadata(strText, strError) : std::nullopt;
        if (!metadata)
        {
            strLog += "error: kernel " + strName + ": " +
                      (bytes ? strError : "its metadata lies outside its section") + "\n";
            bFailed = true;
            continue;
        }
        auto pKernel = BuildKernel(strName, std::move(*metadata), strIL, strLog);
        bFailed = bFailed || pKernel == nullptr;
        if (pKernel != nullptr)
        {
            kernels[strName] = pKernel;
        }
    }
    if (!strOnly.empty() && kernels.empty() && !bFailed)
    {
        strLog += "error: the image holds no kernel named " + strOnly + "\n";
        bFailed = true;
    }
    return bFailed ? CL_BUILD_PROGRAM_FAILURE : CL_SUCCESS;
}

cl_int Program::BuildFromSource(std::string& strLog,
                                std::map<std::string, std::shared_ptr<const KernelDefinition>>& kernels) const
{
    if (WithoutSpaces(m_strSource) != g_DummySourceWithoutSpaces)
    {
        strLog += "error: this platform compiles no OpenCL C; it builds kernel images with IL text "
                  "(clCreateProgramWithBinary), and from source only an empty kernel named dummy\n";
        return CL_BUILD_PROGRAM_FAILURE;
    }
    std::string strError;
    auto metadata = KernelImage::ParseKernelMetadata(g_DummyKernelMetadata, strError);
    Machine::BuildResult built = Machine::BuildFromText(g_DummyKernelIL);
    if (!metadata || !built.ok())
    {
        strLog += "error: the dummy kernel's IL does not build: " + built.log + strError + "\n";
        return CL_BUILD_PROGRAM_FAILURE;
    }
    auto pDummy = std::make_shared<KernelDefinition>();
    pDummy->name = g_DummyKernelName;
    pDummy->metadata = std::move(*metadata);
    pDummy->program = built.program;
    kernels[g_DummyKernelName] = pDummy;
    return CL_SUCCESS;
}

cl_int Program::Build(const std::string& strOptions)
{
    if (m_nKernels > 0)
    {
        return CL_INVALID_OPERATION;
    }
    CountEvent(Counter::Builds);
    std::string strLog;
    std::map<std::string, std::shared_ptr<const KernelDefinition>> kernels;
    cl_int result = CL_BUILD_PROGRAM_FAILURE;
    if (OptionsKnown(strOptions, strLog))
    {
        result =
            m_Binary.empty() ? BuildFromSource(strLog, kernels) : BuildFromImage(strOptions, strLog, kernels);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strOptions = strOptions;
    m_strLog = strLog;
    m_Status = result == CL_SUCCESS ? CL_BUILD_SUCCESS : CL_BUILD_ERROR;
    m_Kernels = result == CL_SUCCESS ? std::move(kernels) : decltype(kernels)();
    return result;
}

std::shared_ptr<const KernelDefinition> Program::FindKernel(const std::string& strName) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Kernels.find(strName);
    return found == m_Kernels.end() ? nullptr : found->second;
}

std::vector<std::string> Program::KernelNames() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> names;
    for (const auto& kernel : m_Kernels)
    {
        names.push_back(kernel.first);
    }
    return names;
}

cl_int Program::Answer(cl_program_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_PROGRAM_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    case CL_PROGRAM_CONTEXT:
        return answer.Value(static_cast<cl_context>(m_pContext.get()));
    case CL_PROGRAM_NUM_DEVICES:
        return answer.Value(static_cast<cl_uint>(m_Devices.size()));
    case CL_PROGRAM_DEVICES:
    {
        std::vector<cl_device_id> handles;
        for (const auto& pDevice : m_Devices)
        {
            handles.push_back(pDevice.get());
        }
        return answer.Array(handles);
    }
    case CL_PROGRAM_SOURCE:
        return answer.Text(m_strSource);
    case CL_PROGRAM_BINARY_SIZES:
        return answer.Array(std::vector<size_t>(m_Devices.size(), m_Binary.size()));
    case CL_PROGRAM_BINARIES:
        // A null pointer skips that device's binary.
        return answer.ThroughPointers(m_Devices.size(),
                                      [&](void* pDest)
                                      {
                                          if (pDest != nullptr && !m_Binary.empty())
                                          {
                                              std::memcpy(pDest, m_Binary.data(), m_Binary.size());
                                          }
                                      });
    case CL_PROGRAM_NUM_KERNELS:
    case CL_PROGRAM_KERNEL_NAMES:
    {
        if (!IsBuilt())
        {
            return CL_INVALID_PROGRAM_EXECUTABLE;
        }
        std::vector<std::string> names = KernelNames();
        if (param == CL_PROGRAM_NUM_KERNELS)
        {
            return answer.Value(names.size());
        }
        std::string joined;
        for (const std::string& name : names)
        {
            joined += (joined.empty() ? "" : ";") + name;
        }
        return answer.Text(joined);
    }
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int Program::AnswerBuild(cl_device_id device, cl_program_build_info param, const InfoAnswer& answer) const
{
    if (!HasDevice(device))
    {
        return CL_INVALID_DEVICE;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    switch (param)
    {
    case CL_PROGRAM_BUILD_STATUS:
        return answer.Value(m_Status);
    case CL_PROGRAM_BUILD_OPTIONS:
        return answer.Text(m_strOptions);
    case CL_PROGRAM_BUILD_LOG:
        return answer.Text(m_strLog);
    case CL_PROGRAM_BINARY_TYPE:
        return answer.Value(cl_program_binary_type(
            m_Status == CL_BUILD_SUCCESS ? CL_PROGRAM_BINARY_TYPE_EXECUTABLE : CL_PROGRAM_BINARY_TYPE_NONE));
    case CL_PROGRAM_BUILD_GLOBAL_VARIABLE_TOTAL_SIZE:
        return answer.Value(size_t(0));
    default:
        return CL_INVALID_VALUE;
    }
}

} // namespace StandIn::CL
