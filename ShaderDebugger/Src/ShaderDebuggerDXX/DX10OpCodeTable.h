// The vocabulary of Direct3D 10/11 shader programs: one row per opcode (0 to 207) saying which stages may
// use it, what kind of instruction it is, how many operands it has, what type its result has, and under
// which words it is written in disassembly. The decoder takes operand counts from it, the analysis asks it
// what an opcode is, and the keyword lists take their operation words from it. Everything here is constant
// data and pure functions; any thread may use them.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger
{

// Instruction kinds (the `opClass` of a row).
enum DX10OpCodeClass : std::uint32_t
{
    OCC_None = 0,
    OCC_Declaration = 1,
    OCC_Arithmetic = 2, // float arithmetic and comparison
    OCC_Integer = 3,    // integer and bit operations
    OCC_Double = 4,     // double precision
    OCC_Control = 5,    // flow control, discard, hull phases, stream emit/cut, calls, sync, evaluation
    OCC_Load = 6,       // load, sample and gather
    OCC_Store = 7,      // store, emit and cut
    OCC_Atomic = 8,
    OCC_ResourceInfo = 9 // resource and sample information
};

// What an instruction's result holds (the `resultType` of a row).
enum DX10ResultType : std::uint32_t
{
    RES_Unknown = 0,
    RES_None = 1,
    RES_ResourceReturnType = 2, // the return type of the resource read; the caller looks it up
    RES_FloatOrUInt = 3,        // float unless the opcode token's return-type field says unsigned
    RES_Src0 = 4,               // the type of source operand 0
    RES_Src1 = 5,
    RES_Src2 = 6,
    RES_Half = 7, // half-precision bits in an unsigned integer
    RES_Float = 8,
    RES_Double = 9,
    RES_Bits = 10, // untyped 32-bit integer bits
    RES_UInt = 11,
    RES_SInt = 12 // also the all-ones masks of the comparisons
};

// Stage bits of `stageMask`: bit n is program type n of the shader's version token.
enum DX10StageMask : std::uint32_t
{
    SM_Pixel = 1,
    SM_Vertex = 2,
    SM_Geometry = 4,
    SM_Hull = 8,
    SM_Domain = 16,
    SM_Compute = 32,
    SM_All = 63
};

inline constexpr std::uint32_t DX10_VARIABLE_SRC_COUNT = 0xFFFF; // the source count of a variable-length row
inline constexpr std::uint32_t MAX_SRC_REG_COUNT = 5;            // the largest fixed source count

struct DX10OpCodeInfo
{
    std::uint32_t opcode; // row i holds opcode i
    std::uint32_t stageMask;
    std::uint32_t opClass;
    std::uint8_t isDeclaration;
    std::uint8_t isInputDeclaration;
    std::uint8_t isOutputDeclaration;
    std::uint32_t resultType;
    std::uint32_t destCount;
    std::uint32_t srcCount; // DX10_VARIABLE_SRC_COUNT for a variable number
    const char* name;
    const char* mnemonics; // words separated by single blanks; may be empty
    // A declaration whose tokens are plain numbers (or that has none): what the destination count counts
    // there is not an operand, so nothing of it may be decoded as a register.
    std::uint8_t hasNoOperand;
};

inline constexpr std::uint32_t DX10_OPCODE_COUNT = 208;

// The first row; the table has GetDX10OpCodeCount() rows in opcode order.
const DX10OpCodeInfo* GetDX10OpCodeTable();
std::uint32_t GetDX10OpCodeCount();

// The row of an opcode (bits 0-10 of an opcode token); null for every value from 208 up.
const DX10OpCodeInfo* GetDX10OpCodeInfo(std::uint32_t opcode);

// The row's name, or "Unknown OpCode" when there is no row.
const char* GetDX10OpCodeName(std::uint32_t opcode);

// The row's flags; false without a row.
bool IsDX10DeclarationOpCode(std::uint32_t opcode);
bool IsDX10InputDeclarationOpCode(std::uint32_t opcode);
bool IsDX10OutputDeclarationOpCode(std::uint32_t opcode);

// dcl_uav_typed, dcl_uav_raw and dcl_uav_structured.
bool IsDX10UAVDeclarationOpCode(std::uint32_t opcode);

// Not a declaration and none of label, customdata and the hull-shader phase markers. An opcode without a row
// counts as executable.
bool IsDX10ExecutableOpCode(std::uint32_t opcode);

// break, breakc, call, callc, case, continue, continuec, default, else, endif, endloop, endswitch, if, label,
// loop, ret, retc and switch; nothing else (not discard, fcall, the phase markers or the emits).
bool IsDX10FlowControlOpCode(std::uint32_t opcode);

// The row's counts; 0 without a row. A source count may be DX10_VARIABLE_SRC_COUNT.
std::uint32_t GetDX10OpCodeDestRegCount(std::uint32_t opcode);
std::uint32_t GetDX10OpCodeSrcRegCount(std::uint32_t opcode);
bool DX10OpCodeHasDestRegister(std::uint32_t opcode);
bool DX10OpCodeHasTwoDestRegisters(std::uint32_t opcode); // exactly two: three is not two

// The row's DX10ResultType; RES_Unknown without a row.
std::uint32_t GetDX10OpCodeResultType(std::uint32_t opcode);

// The result type of one instruction given its opcode token: the row's, with RES_FloatOrUInt resolved from
// the return-type field in bits 11-12 (resinfo: 2 means unsigned; sample_info: 1 means unsigned; float
// otherwise).
std::uint32_t GetDX10InstructionResultType(std::uint32_t opcodeToken);

// The result type of a resource whose declaration gives this return type: RES_SInt for sint (3), RES_UInt for
// uint (4), RES_Float for every other value.
std::uint32_t DX10ReturnTypeToResultType(std::uint32_t returnType);

// True for the resource-binding input types 4 to 11 of a container (the UAV kinds and the structured and
// byte-address buffers), which occupy view slots.
bool IsDX11BufferOrUAVInputType(std::uint32_t inputType);

} // namespace NEB_ShaderDebugger
