#include "ILTestDevice.h"

#include "CElf/CElf.h"
#include "ShaderDebuggerBuffer.h"

#include <algorithm>
#include <cstring>

namespace ILEngineTest
{

namespace
{
// Size of one cb1 entry, four 32-bit components. Argument i starts at byte 16 * i, so argument 2
// starts at byte 32.
constexpr std::size_t g_EntryBytes = 16;
constexpr std::uint64_t g_AddressGap = 0x1000;
} // namespace

std::shared_ptr<Memory> MakeMemory(const std::vector<std::uint32_t>& words)
{
    auto memory = std::make_shared<Memory>();
    memory->bytes.resize(words.size() * 4);
    std::memcpy(memory->bytes.data(), words.data(), memory->bytes.size());
    return memory;
}

Argument BufferArgument(const std::vector<std::uint32_t>& words)
{
    Argument argument;
    argument.type = ShaderUtils::BT_Buffer;
    argument.memory = MakeMemory(words);
    return argument;
}

Argument ValueArgument(std::uint32_t value)
{
    Argument argument;
    argument.type = ShaderUtils::BT_Value;
    argument.value.resize(4);
    std::memcpy(argument.value.data(), &value, 4);
    return argument;
}

std::vector<std::uint32_t> WordsOf(const Memory& memory)
{
    std::vector<std::uint32_t> words(memory.bytes.size() / 4);
    std::memcpy(words.data(), memory.bytes.data(), words.size() * 4);
    return words;
}

// ---------------------------------------------------------------------------------------------------------

CILTestDeviceBuffer::CILTestDeviceBuffer(CShaderDebuggerHost* pHost, CILTestDevice& device,
                                         const ShaderUtils::BufferDesc& desc, std::shared_ptr<Memory> memory,
                                         std::vector<std::byte> value)
    : CShaderDebuggerDeviceBuffer(pHost), m_Device(device), m_Memory(std::move(memory)),
      m_Value(std::move(value))
{
    m_Desc = desc;
    // The Memory pointer serves as the handle, so two wrappers of one memory object show the same
    // handle value.
    m_pHandle = m_Memory.get();
}

bool CILTestDeviceBuffer::Create(const ShaderUtils::BufferDesc& bufferDesc)
{
    m_Desc = bufferDesc;
    if (bufferDesc.m_Type == ShaderUtils::BT_Value)
    {
        m_Value.assign(bufferDesc.m_nSize, std::byte{0});
        return true;
    }
    // This host-side buffer is made just to learn how many bytes the description needs. Using the
    // same class keeps the size equal to that of the buffers GetDataBuffer creates from m_Desc,
    // which its size check relies on.
    CShaderDebuggerBuffer shape(GetHost());
    if (!shape.Create(bufferDesc, nullptr))
    {
        return false;
    }
    m_Memory = std::make_shared<Memory>();
    m_Memory->bytes.assign(shape.GetSize(), std::byte{0});
    m_Memory->address = m_Device.NewAddress(shape.GetSize());
    m_pHandle = m_Memory.get();
    return true;
}

CShaderDebuggerBuffer* CILTestDeviceBuffer::GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer)
{
    if (m_Memory == nullptr)
    {
        return nullptr;
    }
    // pNew owns a buffer made here until the copy has succeeded, so an early return frees it. A
    // buffer passed in stays the caller's, and a size mismatch leaves its data unchanged.
    std::unique_ptr<CShaderDebuggerBuffer> pNew;
    CShaderDebuggerBuffer* pTarget = pDataBuffer;
    if (pTarget == nullptr)
    {
        pNew = std::make_unique<CShaderDebuggerBuffer>(GetHost());
        if (!pNew->Create(m_Desc, nullptr))
        {
            return nullptr;
        }
        pTarget = pNew.get();
    }
    if (pTarget->GetSize() != m_Memory->bytes.size())
    {
        return nullptr;
    }
    if (!m_Memory->bytes.empty())
    {
        std::memcpy(pTarget->GetData(), m_Memory->bytes.data(), m_Memory->bytes.size());
    }
    // A buffer made here passes to the caller.
    static_cast<void>(pNew.release());
    return pTarget;
}

bool CILTestDeviceBuffer::Clear()
{
    if (m_Memory == nullptr)
    {
        return false;
    }
    std::fill(m_Memory->bytes.begin(), m_Memory->bytes.end(), std::byte{0});
    return true;
}

bool CILTestDeviceBuffer::UpdateData(void* pData, std::size_t nBufferSize)
{
    if (m_Desc.m_Type == ShaderUtils::BT_Value)
    {
        // A value takes on the size of the new data, while a memory object keeps its size and
        // accepts an exact match only.
        m_Value.assign(static_cast<const std::byte*>(pData),
                       static_cast<const std::byte*>(pData) + nBufferSize);
        return true;
    }
    if (m_Memory == nullptr || nBufferSize != m_Memory->bytes.size())
    {
        return false;
    }
    std::memcpy(m_Memory->bytes.data(), pData, nBufferSize);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

CILTestDevice::CILTestDevice(std::vector<Argument> arguments, Dispatch dispatch)
    : CShaderDebuggerDevice(nullptr), m_Arguments(std::move(arguments)), m_Dispatch(dispatch)
{
    for (Argument& argument : m_Arguments)
    {
        // Address 0 marks memory that has no place yet. Two arguments that share one Memory get
        // one address, because the second finds it already set.
        if (argument.memory != nullptr && argument.memory->address == 0)
        {
            argument.memory->address = NewAddress(argument.memory->bytes.size());
        }
    }
}

std::uint64_t CILTestDevice::NewAddress(std::size_t nBytes)
{
    const std::uint64_t address = m_nNextAddress;
    // Rounds up past the end of the block to a multiple of 0x1000, then adds another 0x1000, so
    // that neighbouring blocks never touch. With 32 bytes at 0x10000 the next address is 0x12000;
    // with 0x1000 bytes it is 0x13000. Even an empty block gets an address of its own.
    m_nNextAddress += (nBytes + g_AddressGap) / g_AddressGap * g_AddressGap + g_AddressGap;
    return address;
}

bool CILTestDevice::GetDeviceBufferDesc(ShaderUtils::ShaderType, int nIndex, ShaderUtils::BufferDesc& desc)
{
    // The failing index defaults to -1, so negative indexes skip the comparison. Without that, a
    // request for the dispatch size with -1 would fail by default.
    return (nIndex < 0 || nIndex != m_nFailingDescription) && DescribeArgument(nIndex, desc);
}

bool CILTestDevice::DescribeArgument(int nIndex, ShaderUtils::BufferDesc& desc) const
{
    desc = ShaderUtils::BufferDesc();
    desc.m_ShaderType = ShaderUtils::ST_Compute;
    // A negative index describes the dispatch instead of an argument: width, height and depth
    // carry the global size, such as 8, 1, 1 for LinearDispatch(8, 4).
    if (nIndex < 0)
    {
        desc.m_Type = ShaderUtils::BT_Buffer;
        desc.m_nWidth = m_Dispatch.globalSize[0];
        desc.m_nHeight = m_Dispatch.globalSize[1];
        desc.m_nDepth = m_Dispatch.globalSize[2];
        desc.m_nArraySize = 1;
        return true;
    }
    if (static_cast<std::size_t>(nIndex) >= m_Arguments.size())
    {
        return false;
    }
    const Argument& argument = m_Arguments[std::size_t(nIndex)];
    desc.m_Type = argument.type;
    desc.m_nArraySize = 1;
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    if (argument.type == ShaderUtils::BT_Buffer)
    {
        desc.m_Format = ShaderUtils::BF_RAW;
        desc.m_nSize = argument.memory->bytes.size();
        desc.m_nWidth = static_cast<std::uint32_t>(desc.m_nSize);
    }
    else
    {
        desc.m_nSize = argument.value.size();
    }
    return true;
}

CShaderDebuggerDeviceBuffer* CILTestDevice::CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc)
{
    auto pBuffer = std::make_unique<CILTestDeviceBuffer>(GetHost(), *this);
    // The caller owns the returned buffer; a failed Create frees it here.
    return pBuffer->Create(desc) ? pBuffer.release() : nullptr;
}

CShaderDebuggerDeviceBuffer* CILTestDevice::GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex)
{
    ShaderUtils::BufferDesc desc;
    // Asks DescribeArgument rather than GetDeviceBufferDesc, so an argument chosen with
    // FailDescriptionOfArgument can still be fetched. The wrapper shares the argument's memory but
    // holds its own copy of a value.
    if (!DescribeArgument(int(nIndex), desc))
    {
        return nullptr;
    }
    const Argument& argument = m_Arguments[nIndex];
    return new CILTestDeviceBuffer(GetHost(), *this, desc, argument.memory, argument.value);
}

bool CILTestDevice::SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex,
                                    CShaderDebuggerDeviceBuffer* pBuffer)
{
    // The cast gives null for a null pointer and for a buffer of another class, and both are
    // refused. The binding shares ownership of the memory, so it outlives pBuffer.
    auto* pTestBuffer = dynamic_cast<CILTestDeviceBuffer*>(pBuffer);
    if (pTestBuffer == nullptr)
    {
        return false;
    }
    // Values are taken at binding, as a runtime takes a kernel argument.
    m_Bound[nIndex] = Bound{pTestBuffer->GetMemory(), pTestBuffer->GetValue()};
    return true;
}

bool CILTestDevice::SetShader(ShaderUtils::ShaderType, const void* pShader, std::size_t nShaderSize)
{
    ++m_nBuilds;
    const char* pBytes = static_cast<const char*>(pShader);
    m_InstalledImage.assign(pBytes, pBytes + nShaderSize);
    StandIn::Machine::BuildResult result;
    // The literal is split because a hex escape takes in all hex digits that follow, and the E
    // would become part of the number. The size test comes first so that memcmp never reads past a
    // shorter input.
    if (nShaderSize >= 4 && std::memcmp(pBytes,
                                        "\x7F"
                                        "ELF",
                                        4) == 0)
    {
        // A kernel image: the runtime builds the IL text of ".debugil".
        const CElf elf(m_InstalledImage);
        const CElfSection* pSection = elf.GetSection(".debugil");
        if (pSection == nullptr)
        {
            m_strLastLog = "no .debugil section";
            return false;
        }
        const std::string text(pSection->GetData().begin(), pSection->GetData().end());
        m_InstalledTokens = StandIn::Machine::Assemble(text).tokens;
        result = StandIn::Machine::BuildFromText(text);
    }
    else
    {
        std::vector<StandIn::Machine::Token> tokens(nShaderSize / 4);
        std::memcpy(tokens.data(), pShader, tokens.size() * 4);
        m_InstalledTokens = tokens;
        result = StandIn::Machine::Build(tokens);
    }
    m_strLastLog = result.log;
    m_pProgram = result.program;
    return result.ok();
}

bool CILTestDevice::DisassembleShader(const void* pShaderData, std::size_t nShaderSize,
                                      std::string& strShader)
{
    std::vector<StandIn::Machine::Token> tokens(nShaderSize / 4);
    std::memcpy(tokens.data(), pShaderData, tokens.size() * 4);
    StandIn::Machine::DisassembleResult result = StandIn::Machine::Disassemble(tokens);
    strShader = result.text;
    return result.ok();
}

bool CILTestDevice::Launch()
{
    ++m_nLaunches;
    // The count includes this launch and earlier failed ones. After FailLaunchesAfter(2), launches
    // 1 and 2 may run and the third returns false.
    if (m_pProgram == nullptr || m_nLaunches > m_nFailAfter)
    {
        return false;
    }
    return LaunchWith(*m_pProgram, m_Bound, true);
}

bool CILTestDevice::RunUndebugged(const std::vector<StandIn::Machine::Token>& tokens)
{
    StandIn::Machine::BuildResult result = StandIn::Machine::Build(tokens);
    m_strLastLog = result.log;
    if (!result.ok())
    {
        return false;
    }
    // Bindings come straight from the application's arguments, so m_Bound and the installed
    // program stay as they were, and neither the build count nor the launch count changes.
    std::map<unsigned int, Bound> bound;
    for (unsigned int i = 0; i < m_Arguments.size(); ++i)
    {
        bound[i] = Bound{m_Arguments[i].memory, m_Arguments[i].value};
    }
    return LaunchWith(*result.program, bound, false);
}

bool CILTestDevice::LaunchWith(const StandIn::Machine::Program& program,
                               const std::map<unsigned int, Bound>& bound, bool bWithDebuggerArguments)
{
    const std::size_t nKernelArguments = m_Arguments.size();
    // A patched kernel reads three more entries behind its own: with one argument, cb1 has four
    // entries and the debugger's start at bytes 16, 32 and 48.
    const std::size_t nArguments = bWithDebuggerArguments ? nKernelArguments + 3 : nKernelArguments;
    std::vector<std::byte> cb1(nArguments * g_EntryBytes, std::byte{0});
    StandIn::Machine::LaunchSetup setup;
    setup.dimensions = m_Dispatch.dimensions;
    setup.globalSize = m_Dispatch.globalSize;
    setup.localSize = m_Dispatch.localSize;
    setup.globalOffset = m_Dispatch.globalOffset;
    std::vector<const Memory*> seen;
    for (std::size_t i = 0; i < nArguments; ++i)
    {
        // An unbound entry stops the launch before the machine runs, and m_strLastLog keeps its
        // earlier text.
        auto it = bound.find(static_cast<unsigned int>(i));
        if (it == bound.end())
        {
            return false;
        }
        if (it->second.memory != nullptr)
        {
            // The low 32 bits go into x and the rest of the entry stays zero, so a kernel that
            // reads a 64-bit address from xy gets the same address as long as it lies below 4 GiB.
            const std::uint32_t address = static_cast<std::uint32_t>(it->second.memory->address);
            std::memcpy(cb1.data() + i * g_EntryBytes, &address, 4);
            // One memory object may be bound to several arguments. The machine gets it once, while
            // each argument still has the address in its own cb1 entry.
            if (std::find(seen.begin(), seen.end(), it->second.memory.get()) == seen.end())
            {
                seen.push_back(it->second.memory.get());
                setup.buffers.push_back(
                    {it->second.memory->address, std::span<std::byte>(it->second.memory->bytes)});
            }
        }
        else
        {
            // A value longer than 16 bytes is cut at the entry's end so that it cannot overwrite
            // the next argument.
            std::memcpy(cb1.data() + i * g_EntryBytes, it->second.value.data(),
                        std::min(it->second.value.size(), g_EntryBytes));
        }
    }
    setup.arguments = cb1;
    const StandIn::Machine::LaunchResult result = StandIn::Machine::Launch(program, setup);
    m_strLastLog = result.message;
    return result.ok();
}

} // namespace ILEngineTest
