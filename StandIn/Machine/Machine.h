#pragma once

// The stand-in device's IL machine: IL text to tokens and back, program builds, and kernel launches that
// really execute the IL. The OpenCL runtime, the compiler library and the low-level runtime of the stand-in
// platform are thin layers over this header; nothing here knows of OpenCL objects.
//
// Contract with the layers above:
// - Text and tokens. `Assemble` and `Disassemble` are exact inverses for every token stream that
//   `Disassemble` accepts: the text of Docs/IL.md has a form for every bit of every token. The disassembly
//   puts one item (the header, an instruction, a declaration, a comment) on each line, so an item's 0-based
//   line is its program counter.
// - Builds. A program is built once from tokens (or text) and is immutable afterwards: any number of
//   threads may launch the same program at the same time. A build that fails names the item and the reason
//   in its log; an opcode the machine does not execute fails the build by its mnemonic.
// - Launches. The caller provides, for every launch:
//     * the NDRange: dimensions, global size, local size and global offset (unused dimensions 1, 1, 0);
//     * cb1, the kernel's argument bytes exactly as the kernel reads them (pointers of 32 or 64 bits at the
//       offsets the kernel's metadata gives); further constant buffers (cb2 and up) by number;
//     * every global buffer the kernel may touch as one `Buffer`: a device address and the bytes behind it.
//       A buffer keeps the same address in every launch. Buffers must not overlap; in a 32-bit pointer ABI
//       every address must lie below 2^32. The machine reads and writes these bytes in place.
//     * the local memory size per work-group, when the kernel's declarations do not already cover it;
//     * the private memory per work-item of any private UAV that the kernel does not declare with a size;
//     * every image by resource id (read-only images) or UAV id (writable images), with its format and
//       pitches, and every sampler by id;
//     * an instruction budget.
//   A work-group holds at most 1024 work-items; its size must equal a declared dcl_num_thread_per_group and
//   stay within a declared dcl_max_thread_per_group. Every sampler that a sampling instruction names must
//   be bound, also those that a debugger's patched kernel samples with in its prologue. A UAV id is declared
//   in one form only (raw, arena, typeless, typed, ...).
//   The machine builds cb0 itself (`RuntimeConstants`). The thread-id registers hold ids without the global
//   offset (vAbsTid = group id * local size + local id); a kernel adds cb0[6] for its global id. Everything
//   else a kernel reads is zero: temporaries start at 0 in every work-item, local memory starts at 0 in every
//   work-group, private memory at 0 in every work-item.
// - Failures. Nothing from outside (text, tokens, a launch setup) can crash the machine or stop a debug
//   build; every failure is a result with a message. Functions throw only std::bad_alloc.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace StandIn::Machine
{

using Token = std::uint32_t;

// ---------------------------------------------------------------------------------------------------------
// IL text

// Where text went wrong: `line` counts text lines from 1.
struct TextError
{
    std::uint32_t line = 0;
    std::string message;
};

struct AssembleResult
{
    std::vector<Token> tokens;
    std::optional<TextError> error;
    bool ok() const { return !error; }
};

// IL text to tokens. Accepts LF and CRLF line ends, a last line without a line end and a trailing NUL.
// A ";" comment becomes a comment item, also one written after an instruction on the same line; blank lines
// give nothing. On failure `tokens` is empty and `error` names the first bad line.
AssembleResult Assemble(std::string_view text);

struct DisassembleResult
{
    std::string text;
    // Empty on success; otherwise the reason, with the index of the item that could not be read.
    std::string error;
    std::uint32_t item = 0;
    bool ok() const { return error.empty(); }
};

// Tokens to IL text, one item per line, each line ended by "\n". A call prints as "call " and its function
// number, and no other line (not even a comment) contains "call " followed by a digit. Fails on a stream
// that ends inside an instruction, an opcode no keyword names, a register type that has no name, an opcode
// token that selects an "_ext" form, a macro call with more than one destination, and a comment whose
// opcode token carries control or modifier bits.
DisassembleResult Disassemble(std::span<const Token> tokens);

// ---------------------------------------------------------------------------------------------------------
// Programs

enum class ShaderKind : std::uint8_t
{
    Vertex = 0,
    Pixel = 1,
    Geometry = 2,
    Compute = 3,
    Hull = 4,
    Domain = 5
};

enum class UavAccess : std::uint8_t
{
    ReadWrite = 0,
    ReadOnly = 1,
    WriteOnly = 2,
    Private = 3
};

// A UAV declaration as the program states it.
struct UavDeclaration
{
    enum class Form : std::uint8_t
    {
        Raw,      // dcl_raw_uav
        Arena,    // dcl_arena_uav
        Typeless, // dcl_typeless_uav: stride and size follow
        Typed,    // dcl_typed_uav: an image
        Plain,    // dcl_uav
        Struct    // dcl_struct_uav
    };
    std::uint32_t id = 0;
    Form form = Form::Raw;
    UavAccess access = UavAccess::ReadWrite;
    std::uint32_t stride = 0;
    std::uint32_t size = 0; // typeless: bytes (per work-item when private)
};

// A read-only image declaration (dcl_resource).
struct ResourceDeclaration
{
    std::uint32_t id = 0;
    std::uint32_t dimension = 0; // 1 "1d", 2 "2d", 3 "3d", 7 "buffer", 8 "1darray", 9 "2darray", ...
};

struct ProgramInfo
{
    ShaderKind shaderKind = ShaderKind::Compute;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    // Labels of the functions the program defines ("func N"), in program order.
    std::vector<std::uint32_t> functions;
    // Labels of the macros it defines ("mdef(N)"), in program order.
    std::vector<std::uint32_t> macros;
    // The function the main program calls first, when its first instruction is a call.
    std::optional<std::uint32_t> entryCall;
    std::vector<UavDeclaration> uavs;
    std::vector<ResourceDeclaration> resources;
    // Sampler ids that sampling instructions name.
    std::vector<std::uint32_t> samplers;
    // Declared constant buffers: number and size in 16-byte entries (the largest declaration of each).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> constantBuffers;
    // The largest local-memory declaration, in bytes.
    std::uint32_t localMemoryBytes = 0;
    // dcl_num_thread_per_group, when declared.
    std::optional<std::array<std::uint32_t, 3>> threadGroupSize;
    // dcl_max_thread_per_group, when declared.
    std::optional<std::uint32_t> maxThreadsPerGroup;
    // Every opcode the program holds, each once, ascending.
    std::vector<std::uint32_t> opcodes;
};

class Program; // opaque: decoded once, immutable

struct BuildResult
{
    std::shared_ptr<const Program> program; // null when the build failed
    // The build log: empty on success; on failure one line per problem, each naming the item (its 0-based
    // line in the disassembly) and, for an instruction, its mnemonic.
    std::string log;
    bool ok() const { return program != nullptr; }
};

BuildResult Build(std::span<const Token> tokens);
// Assembles and builds; a text error goes to the log as "line N: ...".
BuildResult BuildFromText(std::string_view text);

const ProgramInfo& InfoOf(const Program& program);

// ---------------------------------------------------------------------------------------------------------
// Launches

struct Buffer
{
    std::uint64_t address = 0;
    std::span<std::byte> bytes;
};

struct ConstantBuffer
{
    std::uint32_t number = 0; // 2 and up; cb0 is the machine's, cb1 the arguments
    std::span<const std::byte> bytes;
};

struct PrivateMemory
{
    std::uint32_t uavId = 0;
    std::uint32_t bytesPerWorkItem = 0;
};

// Channel orders and types carry the OpenCL values (CL_RGBA, CL_UNORM_INT8, ...).
struct ImageFormat
{
    std::uint32_t channelOrder = 0;
    std::uint32_t channelType = 0;
};

struct Image
{
    enum class Binding : std::uint8_t
    {
        Resource, // read through load_resource / sample_resource: `id` is the resource id
        Uav       // read and written through uav_load / uav_store: `id` is the UAV id
    };
    Binding binding = Binding::Resource;
    std::uint32_t id = 0;
    ImageFormat format;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 1;      // or the array size of an array image
    std::uint64_t rowPitch = 0;   // bytes; 0 means tightly packed
    std::uint64_t slicePitch = 0; // bytes; 0 means tightly packed
    std::span<std::byte> bytes;
};

struct Sampler
{
    enum class Addressing : std::uint8_t
    {
        None,
        ClampToEdge,
        Clamp,
        Repeat,
        MirroredRepeat
    };
    std::uint32_t id = 0;
    bool normalizedCoordinates = false;
    Addressing addressing = Addressing::None;
    bool linearFilter = false; // the machine samples only at the nearest texel; a linear sampler fails
};

struct LaunchSetup
{
    std::uint32_t dimensions = 1;
    std::array<std::uint32_t, 3> globalSize{1, 1, 1};
    std::array<std::uint32_t, 3> localSize{1, 1, 1};
    std::array<std::uint32_t, 3> globalOffset{0, 0, 0};
    std::span<const std::byte> arguments; // cb1
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Buffer> buffers;
    std::uint32_t localMemoryBytes = 0; // at least this much local memory per work-group
    std::vector<PrivateMemory> privateMemory;
    std::vector<Image> images;
    std::vector<Sampler> samplers;
    // The most instructions one work-group may issue; a group that needs more fails the launch. Instructions
    // are counted once per group, whatever the number of work-items that execute them.
    std::uint64_t instructionBudget = std::uint64_t(1) << 32;
};

enum class LaunchStatus : std::uint8_t
{
    Ok,
    BadSetup,       // the setup contradicts itself or the program (sizes, overlapping buffers, bindings)
    BudgetExceeded, // a work-group issued more instructions than the budget allows
    Fault           // the program cannot go on (call depth, a missing image or sampler at its use)
};

struct LaunchResult
{
    LaunchStatus status = LaunchStatus::Ok;
    std::string message; // empty when the launch succeeded
    // Instructions executed, counted once per work-item that executed each (for statistics and benchmarks).
    std::uint64_t workItemInstructions = 0;
    bool ok() const { return status == LaunchStatus::Ok; }
};

// Runs every work-group of the NDRange in turn, each in lock-step: every instruction is carried out for all
// active work-items of the group before the next one starts, so barriers hold by construction and work-items
// that have returned hold no one up. Work-groups run in order of their flattened id; within a group,
// atomics and stores are carried out in order of the work-items' flattened local id. Runs are deterministic.
//
// Memory rules: loads outside every buffer (or outside local, private or constant memory) give 0 and
// stores there are dropped; integer division by zero gives all bits set (unsigned) and does not trap; bytes
// the kernel does not write keep their values. A failed launch may have written part of its results.
LaunchResult Launch(const Program& program, const LaunchSetup& setup);

// cb0 as every launch fills it, in 16-byte entries of four 32-bit values:
//   [0] global size x, y, z (1 in unused dimensions), w 0;   [1] local size, likewise;
//   [2] number of work-groups x, y, z;                         [6] and [9] global offset x, y, z.
// All other entries are 0.
inline constexpr std::uint32_t g_RuntimeConstantEntries = 10;
using RuntimeConstantBuffer = std::array<std::array<std::uint32_t, 4>, g_RuntimeConstantEntries>;
RuntimeConstantBuffer RuntimeConstants(const LaunchSetup& setup);

} // namespace StandIn::Machine
