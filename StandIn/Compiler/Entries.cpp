// The compiler library's entry points. It converts IL between text and tokens with the stand-in's one
// assembler, answers what kernel metadata says, and keeps kernel binaries in containers of its own.
#include "Container.h"

#include "Control/FailureRules.h"

#include "KernelImage/KernelMetadata.h"
#include "Machine/Machine.h"
#include "duvrel/DeviceNames.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>

using namespace StandIn;
using namespace StandIn::Compiler;
namespace Names = NEB_ShaderDebugger::DeviceNames;

// What a compiler handle points to. It carries no settings or state beyond the mark by which
// IsCompiler recognises it; all results live in the containers.
struct _pxc_compiler_rec
{
    std::uint32_t nMagic;
};

namespace
{

constexpr const char* g_Architecture = "nebil";
// Must match the name that Container.cpp uses, since ReadImage stores the IL text under it and
// WriteImage takes it from there.
constexpr const char* g_TextSymbol = "__debugil_text";
constexpr const char* g_BinarySymbol = "__debugil_binary";
constexpr std::uint32_t g_CompilerMagic = 0x50584343;

// Runs an entry body; no exception crosses the C interface, and memory that runs out is reported.
template <class Body>
pxc_error Guard(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return PXC_OUT_OF_MEMORY;
    }
    catch (...)
    {
        return PXC_ERROR;
    }
}

// A null pError means that the caller does not want the code; the result alone then has to tell.
void Report(pxc_error* pError, pxc_error error)
{
    if (pError != nullptr)
    {
        *pError = error;
    }
}

bool IsCompiler(const pxcCompiler* pCompiler)
{
    return pCompiler != nullptr && pCompiler->nMagic == g_CompilerMagic;
}

// Device names as the runtime reports them or as the compiler writes them, in either case.
std::optional<std::uint32_t> ChipOf(const char* pDevice)
{
    if (pDevice == nullptr)
    {
        return std::nullopt;
    }
    std::string name(pDevice);
    for (char& c : name)
    {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a signed char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto lower = [](std::string_view listed)
    {
        std::string text(listed);
        for (char& c : text)
        {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    std::uint32_t chip = 1;
    for (std::string_view listed : Names::s_OlderFamilyDeviceNames)
    {
        if (lower(listed) == name)
        {
            return chip;
        }
        ++chip;
    }
    // The count runs on from the older family instead of starting again, which keeps the numbers
    // of the two families apart.
    for (std::string_view listed : Names::s_NewerFamilyDeviceNames)
    {
        if (lower(listed) == name)
        {
            return chip;
        }
        ++chip;
    }
    return std::nullopt;
}

// The record sizes that the library accepts: this build's, or those that STANDIN_PXC_RECORD_SIZES lists
// (decimal, separated by commas), so that a test can make a caller negotiate.
bool IsAcceptedRecordSize(size_t nSize)
{
    const char* pList = std::getenv("STANDIN_PXC_RECORD_SIZES");
    // A list that is set replaces the built-in size and does not add to it: sizeof(pxcBinary) is
    // then accepted only if listed. The variable is read on each call, so a change takes effect at
    // the next one.
    if (pList == nullptr || *pList == '\0')
    {
        return nSize == sizeof(pxcBinary);
    }
    std::istringstream sizes(pList);
    std::string item;
    while (std::getline(sizes, item, ','))
    {
        // Compared as text, so an item must be written exactly as std::to_string prints it: " 112"
        // with a space or "0112" does not match 112.
        if (item == std::to_string(nSize))
        {
            return true;
        }
    }
    return false;
}

// Makes an empty container when pImage is null, else one filled from the image. Reports the
// outcome through pError itself, so callers just pass on the result, which is null on every
// failure.
pxcBinary* NewContainer(const Container::Bytes* pImage, pxc_error* pError)
{
    pxcBinary* pRecord = nullptr;
    pxc_error error = Guard(
        [&]
        {
            auto container = std::make_unique<Container>();
            std::string strError;
            if (pImage != nullptr && !container->ReadImage(*pImage, strError))
            {
                return PXC_INVALID_ARGUMENT;
            }
            // Listed only after the image was read. When reading fails, the unique_ptr frees the
            // container and no record ever becomes known.
            pRecord = Containers::Add(std::move(container));
            return PXC_SUCCESS;
        });
    Report(pError, error);
    return error == PXC_SUCCESS ? pRecord : nullptr;
}

void Log(pxcLogFunction log, const std::string& strMessage)
{
    if (log != nullptr && !strMessage.empty())
    {
        // The size does not count the terminating zero.
        log(strMessage.c_str(), strMessage.size());
    }
}

// Turns the container's IL text into tokens and stores them next to it as "__debugil_binary". The
// result replaces earlier tokens only on success; after a failure the old ones are still there.
pxc_error Assemble(Container& container, pxcLogFunction log)
{
    Container::Bytes* pText = container.Symbol(PXC_SECTION_INTERNAL, g_TextSymbol);
    if (pText == nullptr)
    {
        Log(log, "no IL text to assemble\n");
        return PXC_NOT_FOUND;
    }
    // The view refers to the symbol's own bytes without copying. Storing the result later does not
    // disturb it, because that goes to a different key of the map.
    std::string_view text(reinterpret_cast<const char*>(pText->data()), pText->size());
    Machine::AssembleResult assembled = Machine::Assemble(text);
    if (!assembled.ok())
    {
        Log(log, "line " + std::to_string(assembled.error->line) + ": " + assembled.error->message + "\n");
        return PXC_ERROR;
    }
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(assembled.tokens.data());
    // The tokens are stored as raw memory, in the byte order of the machine; Disassemble reads
    // them back the same way.
    container.SetSymbol(PXC_SECTION_INTERNAL, g_BinarySymbol,
                        Container::Bytes(pBytes, pBytes + assembled.tokens.size() * sizeof(Machine::Token)));
    return PXC_SUCCESS;
}

// The reverse of Assemble: reads "__debugil_binary" and stores "__debugil_text". As WriteImage
// copies that text into the ".debugil" section, a successful call also decides what the next
// written image carries.
pxc_error Disassemble(Container& container, pxcLogFunction log)
{
    Container::Bytes* pBinary = container.Symbol(PXC_SECTION_INTERNAL, g_BinarySymbol);
    if (pBinary == nullptr)
    {
        Log(log, "no binary IL to disassemble\n");
        return PXC_NOT_FOUND;
    }
    // The division below would drop a remainder without notice. With a 4-byte token, for example,
    // 10 bytes are refused here and 12 give 3 tokens.
    if (pBinary->size() % sizeof(Machine::Token) != 0)
    {
        Log(log, "the binary IL is not a whole number of tokens\n");
        return PXC_INVALID_ARGUMENT;
    }
    std::vector<Machine::Token> tokens(pBinary->size() / sizeof(Machine::Token));
    // Copied into a vector of tokens, as the byte vector promises no such element type to read
    // through.
    std::memcpy(tokens.data(), pBinary->data(), pBinary->size());
    Machine::DisassembleResult text = Machine::Disassemble(tokens);
    if (!text.ok())
    {
        Log(log, "item " + std::to_string(text.item) + ": " + text.error + "\n");
        return PXC_ERROR;
    }
    // Stored without a terminating zero; the symbol's size gives the length.
    container.SetSymbol(PXC_SECTION_INTERNAL, g_TextSymbol,
                        Container::Bytes(text.text.begin(), text.text.end()));
    return PXC_SUCCESS;
}

// Parses a kernel's metadata afresh on each call, so edits made by AddArgument are seen. A null
// name, a kernel without metadata and text that cannot be parsed all give an empty result, and the
// parser's reason is dropped.
std::optional<KernelImage::KernelMetadata> MetadataOf(Container& container, const char* pKernel)
{
    Container::Bytes* pText = pKernel ? container.KernelMetadata(pKernel) : nullptr;
    if (pText == nullptr)
    {
        return std::nullopt;
    }
    std::string text(pText->begin(), pText->end());
    std::string strError;
    // The stored text may be padded or ended by zeros, so only the part before the first one is
    // parsed. Without a zero, find returns npos and substr takes everything.
    return KernelImage::ParseKernelMetadata(text.substr(0, text.find('\0')), strError);
}

// The argument records, ended by an empty one, followed by their texts, to which the records point.
Container::Bytes ArgumentRecords(const KernelImage::KernelMetadata& metadata, std::uint8_t* pBase)
{
    using Kind = KernelImage::KernelArgument::Kind;
    // One record more than there are arguments; it stays all zero and marks the end. If a record
    // took R bytes, two arguments would put the first name at 3R, and with the name "a" its type
    // text would follow at 3R + 2.
    size_t nRecords = (metadata.arguments.size() + 1) * sizeof(pxcArgData);
    Container::Bytes bytes(nRecords, 0);
    // Records are collected apart and copied to the front at the end, because the byte vector may
    // reallocate as the texts are appended.
    std::vector<pxcArgData> records;
    for (const auto& argument : metadata.arguments)
    {
        pxcArgData record{};
        record.struct_size = sizeof(pxcArgData);
        // Images have their type text put together here: an imageType of "2D" gives "image2D". The
        // other kinds use the type name from the metadata.
        std::string type = argument.kind == Kind::Image ? "image" + argument.imageType : argument.typeName;
        // Both sizes include the terminating zero that is appended after the text.
        record.arg_name_size = argument.name.size() + 1;
        record.type_name_size = type.size() + 1;
        // Must be taken before the name is appended, while bytes.size() is still the offset at
        // which the name will begin. The same holds for type_name below.
        record.arg_name = reinterpret_cast<const char*>(pBase ? pBase + bytes.size() : nullptr);
        bytes.insert(bytes.end(), argument.name.begin(), argument.name.end());
        bytes.push_back(0);
        record.type_name = reinterpret_cast<const char*>(pBase ? pBase + bytes.size() : nullptr);
        bytes.insert(bytes.end(), type.begin(), type.end());
        bytes.push_back(0);
        record.type = static_cast<std::uint32_t>(argument.kind);
        // What is neither a value nor a local pointer counts as global, images included.
        record.address_qualifier = argument.kind == Kind::Value          ? 0x119E  // private
                                   : argument.kind == Kind::LocalPointer ? 0x119C  // local
                                                                         : 0x119B; // global
        // Only images have an access qualifier. An image marked neither "RO" nor "WO" falls
        // through to the last value.
        record.access_qualifier = argument.kind != Kind::Image       ? 0x11A3
                                  : argument.accessQualifier == "RO" ? 0x11A0
                                  : argument.accessQualifier == "WO" ? 0x11A1
                                                                     : 0x11A2;
        records.push_back(record);
    }
    std::memcpy(bytes.data(), records.data(), records.size() * sizeof(pxcArgData));
    return bytes;
}

// Appends a debugger argument to a kernel's metadata text, after the kernel's own arguments.
bool AddArgument(Container& container, const char* pKernel, const char* pName, bool bByValue)
{
    Container::Bytes* pText = container.KernelMetadata(pKernel);
    auto metadata = MetadataOf(container, pKernel);
    if (pText == nullptr || !metadata)
    {
        return false;
    }
    // Finds the first offset past all existing arguments. The maximum is used, so the arguments
    // need not be listed in the order of their offsets; with no arguments the new one goes at 0.
    std::uint32_t nOffset = 0;
    for (const auto& argument : metadata->arguments)
    {
        // An image takes 32 bytes; anything else its size rounded up to a multiple of 16, but at
        // least 16. A 20-byte value at offset 16 gives (20 + 15) / 16 * 16 = 32, so the next free
        // offset is 48.
        std::uint32_t nSlot = argument.kind == KernelImage::KernelArgument::Kind::Image
                                  ? 32
                                  : std::max<std::uint32_t>(16, (argument.ValueSize() + 15) / 16 * 16);
        nOffset = std::max(nOffset, argument.nCbOffset + nSlot);
    }
    // For a value named "dbg" at offset 48 the line is ";value:dbg:i32:1:1:48". The leading
    // semicolon and the newline make it a line of its own in front of the end marker.
    std::string line =
        bByValue
            ? ";value:" + std::string(pName) + ":i32:1:1:" + std::to_string(nOffset) + "\n"
            : ";pointer:" + std::string(pName) + ":i32:1:1:" + std::to_string(nOffset) + ":uav:11:4:RW:0:0\n";
    std::string text(pText->begin(), pText->end());
    text = text.substr(0, text.find('\0'));
    size_t at = text.find(";ARGEND:");
    if (at == std::string::npos)
    {
        return false;
    }
    // Inserting at the marker puts the line behind the kernel's own arguments and behind those
    // added earlier, so the order of calls is the order of the arguments.
    text.insert(at, line);
    *pText = Container::Bytes(text.begin(), text.end());
    return true;
}

// Checks both handles at once. Null stands for a bad compiler as well as for an unlisted binary,
// which is why the entries answer both with PXC_INVALID_ARGUMENT.
Container* Usable(const pxcCompiler* pCompiler, const pxcBinary* pBinary)
{
    return IsCompiler(pCompiler) ? Containers::Find(pBinary) : nullptr;
}

// The failure that a test has asked for on this call of the entry, if any.
std::optional<pxc_error> Injected(const char* pEntry)
{
    const std::optional<long long> code = Control::TakeInjectedFailure(pEntry);
    if (!code)
    {
        return std::nullopt;
    }
    return static_cast<pxc_error>(*code);
}

} // namespace

// Gives the shared failure rules this library's own numbers for success, unsupported and error.
// The order must match the fields of ResultCodes.
const Control::ResultCodes Control::g_ResultCodes{PXC_SUCCESS, PXC_UNSUPPORTED, PXC_ERROR};

extern "C"
{

    // The architecture must match exactly, while the device name may be in either case. On failure
    // the returned target is all zero; a found device has a chip_id of at least 1, since ChipOf
    // counts from 1.
    pxcTargetInfo PXC_API_CALL pxcGetTargetInfo(const char* arch, const char* device, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return pxcTargetInfo{};
        }
        pxcTargetInfo target{};
        if (arch == nullptr || std::strcmp(arch, g_Architecture) != 0)
        {
            Report(error, PXC_INVALID_ARGUMENT);
            return target;
        }
        auto chip = ChipOf(device);
        if (!chip)
        {
            Report(error, PXC_NOT_FOUND);
            return target;
        }
        target.arch_id = 1;
        target.chip_id = *chip;
        Report(error, PXC_SUCCESS);
        return target;
    }

    // No options are supported, so any non-null pointer is refused, whatever it points to. Each
    // handle must be given back through pxcCompilerFini.
    pxcCompiler* PXC_API_CALL pxcCompilerInit(const pxcCompilerOptions* options, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        pxcCompiler* pCompiler = nullptr;
        pxc_error result = Guard(
            [&]
            {
                if (options != nullptr)
                {
                    return PXC_INVALID_ARGUMENT;
                }
                pCompiler = new pxcCompiler{g_CompilerMagic};
                return PXC_SUCCESS;
            });
        Report(error, result);
        return pCompiler;
    }

    // Containers do not belong to a compiler, so those in use stay valid after this and still need
    // pxcBinaryFini.
    pxc_error PXC_API_CALL pxcCompilerFini(pxcCompiler* compiler)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        if (!IsCompiler(compiler))
        {
            return PXC_INVALID_ARGUMENT;
        }
        compiler->nMagic = 0;
        delete compiler;
        return PXC_SUCCESS;
    }

    // The bytes are copied, so the caller may release its memory after the call. The binary
    // returned is freed with pxcBinaryFini.
    pxcBinary* PXC_API_CALL pxcReadFromMem(const void* data, size_t size, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        if (data == nullptr || size == 0)
        {
            Report(error, PXC_INVALID_ARGUMENT);
            return nullptr;
        }
        const auto* pBytes = static_cast<const std::uint8_t*>(data);
        Container::Bytes image(pBytes, pBytes + size);
        return NewContainer(&image, error);
    }

    pxcBinary* PXC_API_CALL pxcReadFromFile(const char* fileName, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        // Opened in binary mode, as text mode may translate line ends on some platforms and so
        // damage the image.
        std::ifstream file(fileName != nullptr ? fileName : "", std::ios::binary);
        // A file that cannot be opened gives PXC_NOT_FOUND; one that opens but holds no image gets
        // PXC_INVALID_ARGUMENT from NewContainer.
        if (!file)
        {
            Report(error, PXC_NOT_FOUND);
            return nullptr;
        }
        Container::Bytes image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return NewContainer(&image, error);
    }

    // Creates an empty binary to be filled by the insert entries. The record size is checked
    // first, and a refused size is answered with PXC_OUT_OF_MEMORY, a different code from the one
    // for a null target or options of another size.
    pxcBinary* PXC_API_CALL pxcBinaryInit(size_t recordSize, const pxcTargetInfo* target,
                                          const pxcBinaryOptions* options, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        // A caller built against another layout of the record would read it wrongly: refuse its size.
        if (!IsAcceptedRecordSize(recordSize))
        {
            Report(error, PXC_OUT_OF_MEMORY);
            return nullptr;
        }
        if (target == nullptr || (options != nullptr && options->struct_size != sizeof(pxcBinaryOptions)))
        {
            Report(error, PXC_INVALID_ARGUMENT);
            return nullptr;
        }
        pxcBinary* pRecord = NewContainer(nullptr, error);
        if (pRecord != nullptr)
        {
            // The target is copied into the record, so the caller's structure need not outlive the
            // call.
            pRecord->target = *target;
        }
        return pRecord;
    }

    // Ends the container together with all pointers into it that the extract entries and
    // pxcWriteToMem gave out. A record that is not listed, such as one already finished, is
    // answered with PXC_INVALID_ARGUMENT.
    pxc_error PXC_API_CALL pxcBinaryFini(pxcBinary* binary)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Containers::Remove(binary) ? PXC_SUCCESS : PXC_INVALID_ARGUMENT;
    }

    // The caller gets a pointer into the container and must not free it. pxcWriteToFile builds its
    // image in the same buffer, so it too ends the life of an earlier result. On failure data and
    // size are left alone.
    pxc_error PXC_API_CALL pxcWriteToMem(pxcBinary* binary, void** data, size_t* size)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Containers::Find(binary);
                if (pContainer == nullptr || data == nullptr || size == nullptr)
                {
                    return PXC_INVALID_ARGUMENT;
                }
                const Container::Bytes& image = pContainer->WriteImage();
                *data = const_cast<std::uint8_t*>(image.data());
                *size = image.size();
                return PXC_SUCCESS;
            });
    }

    pxc_error PXC_API_CALL pxcWriteToFile(pxcBinary* binary, const char* fileName)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Containers::Find(binary);
                if (pContainer == nullptr || fileName == nullptr)
                {
                    return PXC_INVALID_ARGUMENT;
                }
                const Container::Bytes& image = pContainer->WriteImage();
                std::ofstream file(fileName, std::ios::binary);
                file.write(reinterpret_cast<const char*>(image.data()),
                           static_cast<std::streamsize>(image.size()));
                // An open that fails puts the stream in a failed state and turns the write into
                // nothing, so this test reports it as well.
                return file ? PXC_SUCCESS : PXC_ERROR;
            });
    }

    // Copies the data and replaces a section that is already there. A ".debugil" section set here
    // does not create the internal text symbol, which only ReadImage derives from it; if that
    // symbol exists, WriteImage overwrites the section with its text.
    pxc_error PXC_API_CALL pxcInsertSection(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                            size_t size, pxcSections section)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                // The NameOf check upholds WriteImage's need for a name for every numbered
                // section. Null data is allowed with size 0 and makes an empty section.
                if (pContainer == nullptr || !NameOf(section) || (data == nullptr && size != 0))
                {
                    return PXC_INVALID_ARGUMENT;
                }
                const auto* pBytes = static_cast<const std::uint8_t*>(data);
                pContainer->SetSection(section, Container::Bytes(pBytes, pBytes + size));
                return PXC_SUCCESS;
            });
    }

    // Returns a pointer into the container, good until the section is replaced or removed or the
    // binary is finished. An empty section may give a null pointer with PXC_SUCCESS, so the error
    // code, not the pointer, tells whether it was found.
    const void* PXC_API_CALL pxcExtractSection(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                               pxcSections section, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        Container* pContainer = Usable(compiler, binary);
        Container::Bytes* pBytes = pContainer ? pContainer->Section(section) : nullptr;
        if (pBytes == nullptr || size == nullptr)
        {
            // A bad handle or a null size is the caller's mistake; otherwise the section is simply
            // not there.
            Report(error, pContainer == nullptr || size == nullptr ? PXC_INVALID_ARGUMENT : PXC_NOT_FOUND);
            return nullptr;
        }
        *size = pBytes->size();
        Report(error, PXC_SUCCESS);
        return pBytes->data();
    }

    // Symbols of the section stay listed and can still be extracted, but WriteImage writes only
    // the symbols of sections that exist. A removed ".debugil" section comes back at the next
    // write while the internal text symbol exists.
    pxc_error PXC_API_CALL pxcRemoveSection(pxcCompiler* compiler, pxcBinary* binary, pxcSections section)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        Container* pContainer = Usable(compiler, binary);
        if (pContainer == nullptr)
        {
            return PXC_INVALID_ARGUMENT;
        }
        return pContainer->RemoveSection(section) ? PXC_SUCCESS : PXC_NOT_FOUND;
    }

    // Meant to be called twice: with a null result to learn the size, then with a buffer of at
    // least that size. On success size holds the number of bytes in the answer.
    pxc_error PXC_API_CALL pxcQueryInfo(pxcCompiler* compiler, const pxcBinary* binary, pxcQueryType query,
                                        const char* kernelName, void* result, size_t* size)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                if (pContainer == nullptr || size == nullptr)
                {
                    return PXC_INVALID_ARGUMENT;
                }
                auto metadata = MetadataOf(*pContainer, kernelName);
                if (!metadata)
                {
                    return PXC_NOT_FOUND;
                }
                Container::Bytes answer;
                switch (query)
                {
                case PXC_QUERY_DEVICE_NAME:
                    answer.assign(metadata->deviceName.begin(), metadata->deviceName.end());
                    // The terminating zero counts towards the size: a name of 3 characters needs 4
                    // bytes.
                    answer.push_back(0);
                    break;
                case PXC_QUERY_FUNCTION_NUMBER:
                    answer.resize(sizeof(std::uint32_t));
                    std::memcpy(answer.data(), &metadata->functionNumber, sizeof(std::uint32_t));
                    break;
                case PXC_QUERY_ARGUMENTS:
                    // The caller's buffer is the base, so the records point into that buffer. They
                    // must be used where they are; a copy elsewhere would still point at the old
                    // place.
                    answer = ArgumentRecords(*metadata, static_cast<std::uint8_t*>(result));
                    break;
                default:
                    // Reached only when the kernel's metadata was found, so an unknown query about
                    // an unknown kernel gives PXC_NOT_FOUND.
                    return PXC_UNSUPPORTED;
                }
                if (result == nullptr)
                {
                    *size = answer.size();
                    return PXC_SUCCESS;
                }
                // A buffer that is too small is left untouched, and so is size; the needed size
                // comes only from a call with a null result.
                if (*size < answer.size())
                {
                    return PXC_INVALID_ARGUMENT;
                }
                std::memcpy(result, answer.data(), answer.size());
                *size = answer.size();
                return PXC_SUCCESS;
            });
    }

    // byValue chooses between a 32-bit value and a pointer argument. The change is to the metadata
    // text alone and not to the kernel's code.
    pxc_error PXC_API_CALL pxcDbgAddArgument(pxcCompiler* compiler, pxcBinary* binary, const char* kernelName,
                                             const char* argumentName, bool byValue)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                if (pContainer == nullptr || kernelName == nullptr || argumentName == nullptr)
                {
                    return PXC_INVALID_ARGUMENT;
                }
                // PXC_NOT_FOUND covers every reason for which AddArgument declines, not just a
                // missing kernel.
                return AddArgument(*pContainer, kernelName, argumentName, byValue) ? PXC_SUCCESS
                                                                                   : PXC_NOT_FOUND;
            });
    }

    // Reaches symbols of numbered sections only; those of sections kept by name, such as
    // ".rodata", are not looked up here. The results of pxcCompile are fetched this way, from
    // PXC_SECTION_INTERNAL. The pointer lasts until the symbol is replaced or removed or the
    // binary is finished.
    const void* PXC_API_CALL pxcExtractSymbol(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                              pxcSections section, const char* symbolName, pxc_error* error)
    {
        if (const auto failure = Injected(__func__))
        {
            Report(error, *failure);
            return nullptr;
        }
        Container* pContainer = Usable(compiler, binary);
        if (pContainer == nullptr || size == nullptr || symbolName == nullptr)
        {
            Report(error, PXC_INVALID_ARGUMENT);
            return nullptr;
        }
        Container::Bytes* pBytes = pContainer->Symbol(section, symbolName);
        if (pBytes == nullptr)
        {
            Report(error, PXC_NOT_FOUND);
            return nullptr;
        }
        *size = pBytes->size();
        Report(error, PXC_SUCCESS);
        return pBytes->data();
    }

    // Copies the data and replaces a symbol of the same section and name. Setting "__debugil_text"
    // in PXC_SECTION_INTERNAL supplies the input for pxcCompile and also the ".debugil" section of
    // the next image. The section itself need not exist, but WriteImage writes the symbol only if
    // it does.
    pxc_error PXC_API_CALL pxcInsertSymbol(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                           size_t size, pxcSections section, const char* symbolName)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                if (pContainer == nullptr || symbolName == nullptr || (data == nullptr && size != 0))
                {
                    return PXC_INVALID_ARGUMENT;
                }
                const auto* pBytes = static_cast<const std::uint8_t*>(data);
                pContainer->SetSymbol(section, symbolName, Container::Bytes(pBytes, pBytes + size));
                return PXC_SUCCESS;
            });
    }

    // Removing the internal text symbol does not remove a ".debugil" section that is present;
    // WriteImage then writes that section as it stands.
    pxc_error PXC_API_CALL pxcRemoveSymbol(pxcCompiler* compiler, pxcBinary* binary, pxcSections section,
                                           const char* symbolName)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        Container* pContainer = Usable(compiler, binary);
        if (pContainer == nullptr || symbolName == nullptr)
        {
            return PXC_INVALID_ARGUMENT;
        }
        return pContainer->RemoveSymbol(section, symbolName) ? PXC_SUCCESS : PXC_NOT_FOUND;
    }

    // Input and output are both internal symbols of the binary, so the text or tokens must be
    // inserted first and the result extracted afterwards. Options must be null or empty.
    pxc_error PXC_API_CALL pxcCompile(pxcCompiler* compiler, pxcBinary* binary, const char* options,
                                      pxcType source, pxcType target, pxcLogFunction log)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                if (pContainer == nullptr || (options != nullptr && options[0] != '\0'))
                {
                    return PXC_INVALID_ARGUMENT;
                }
                // Only these two directions exist. Any other pair, including one with equal types,
                // ends in the message and PXC_UNSUPPORTED below.
                if (source == PXC_TYPE_IL_TEXT && target == PXC_TYPE_IL_BINARY)
                {
                    return Assemble(*pContainer, log);
                }
                if (source == PXC_TYPE_IL_BINARY && target == PXC_TYPE_IL_TEXT)
                {
                    return Disassemble(*pContainer, log);
                }
                Log(log, "the compiler converts only between IL text and binary IL\n");
                return PXC_UNSUPPORTED;
            });
    }

    // Hands the stored IL text to the log function and converts nothing. A binary that holds only
    // tokens gives PXC_NOT_FOUND until pxcCompile has turned them into text.
    pxc_error PXC_API_CALL pxcDisassemble(pxcCompiler* compiler, pxcBinary* binary, const char* deviceName,
                                          pxcLogFunction log)
    {
        if (const auto failure = Injected(__func__))
        {
            return *failure;
        }
        return Guard(
            [&]
            {
                Container* pContainer = Usable(compiler, binary);
                // The device name only has to be a known one; it has no effect on the text.
                if (pContainer == nullptr || !ChipOf(deviceName))
                {
                    return PXC_INVALID_ARGUMENT;
                }
                Container::Bytes* pText = pContainer->Symbol(PXC_SECTION_INTERNAL, g_TextSymbol);
                if (pText == nullptr)
                {
                    return PXC_NOT_FOUND;
                }
                // The whole text goes out in a single call of the log function. An empty text
                // succeeds without any call, as Log skips empty messages.
                Log(log, std::string(pText->begin(), pText->end()));
                return PXC_SUCCESS;
            });
    }

} // extern "C"
