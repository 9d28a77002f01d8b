// The small value types in which every debugger of the framework speaks: register
// identities and operands, program counters that tell loop iterations apart, shader facts, variable ids, the
// framework's enumerations and the null constants. The buffer and work-item vocabulary is ShaderUtils'
// (Common).
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

using LineNumber = std::uint32_t;        // a line of the shader text
using InstructionNumber = std::uint32_t; // the position of an instruction in the shader
using RegisterMask = std::uint16_t;      // a set of Component bits

enum Component : RegisterMask
{
    COMP_None = 0,
    COMP_x = 1,
    COMP_y = 2,
    COMP_z = 4,
    COMP_w = 8,
    COMP_r = 1,
    COMP_g = 2,
    COMP_b = 4,
    COMP_a = 8,
    COMP_xy = 3,
    COMP_zw = 12,
    COMP_xyz = 7,
    COMP_All = 15,
};

// The Component bit of component index 0 to 3; any other index gives 0.
RegisterMask GetComponent(std::uint32_t nIndex);

// The framework's register kinds, shared by the IL and the Direct3D debuggers. RT_MAX is the last real value.
enum RegisterType : std::uint32_t
{
    RT_Unknown,
    RT_Temp,
    RT_Input,
    RT_Output,
    RT_IndexableTemp,
    RT_Immediate,
    RT_Sampler,
    RT_Resource,
    RT_Constant,
    RT_ConstantInt,
    RT_ConstantBool,
    RT_OutputDepth,
    RT_Null,
    RT_OutputCoverageMask,
    RT_OutputStructured,
    RT_OutputRaw,
    RT_ThreadID,
    RT_ThreadIDFlattened,
    RT_ThreadGroupID,
    RT_ThreadGroupIDFlattened,
    RT_ThreadIDinGroup,
    RT_ThreadIDinGroupFlattened,
    RT_PrivateUAVAccess,
    RT_INPUT_ARG,
    RT_OUTPUT_ARG,
    RT_IMMED_CONST_BUFF,
    RT_CONST_BUFF,
    RT_CONST_BOOL,
    RT_CONST_FLOAT,
    RT_CONST_INT,
    RT_ADDR,
    RT_VERTEX,
    RT_INDEX,
    RT_BARYCENTRIC_COORD,
    RT_PRIMITIVE_INDEX,
    RT_QUAD_INDEX,
    RT_SPRITE,
    RT_POS,
    RT_VOUTPUT,
    RT_PINPUT,
    RT_INTERP,
    RT_FOG,
    RT_TEXCOORD,
    RT_PRICOLOR,
    RT_SECCOLOR,
    RT_PS_OUT_FOG,
    RT_OBJECT_INDEX,
    RT_SPRITECOORD,
    RT_FACE,
    RT_WINCOORD,
    RT_PRIMCOORD,
    RT_PRIMTYPE,
    RT_PCOLOR,
    RT_STENCIL,
    RT_CLIP,
    RT_LITERAL,
    RT_OUTPUT,
    RT_INPUT,
    RT_OMASK,
    RT_PERSIST,
    RT_GLOBAL,
    RT_SHARED_TEMP,
    RT_GENERIC_MEM,
    RT_INPUTCP,
    RT_PATCHCONST,
    RT_DOMAINLOCATION,
    RT_OUTPUTCP,
    RT_OCP_ID,
    RT_SHADER_INSTANCE_ID,
    RT_THIS,
    RT_EDGEFLAG,
    RT_DEPTH_LE,
    RT_DEPTH_GE,
    RT_INPUT_COVERAGE_MASK,
    RT_TIMER,
    RT_LINE_STIPPLE,
    RT_MAX = RT_LINE_STIPPLE,
};

struct Register;

// The identity of a register. It owns its index register (relative addressing): construction and assignment
// make a deep copy, destruction deletes it.
struct RegisterID
{
    RegisterType type = RT_Unknown;
    std::uint32_t number = 0;
    std::uint32_t index = 0; // a constant index into the register, 0 when the operand has none
    Register* pIndexRegister = nullptr;

    constexpr RegisterID() = default;
    constexpr RegisterID(RegisterType t, std::uint32_t nNumber, std::uint32_t nIndex,
                         const Register* pIndex = nullptr);
    RegisterID(const RegisterID& other);
    RegisterID& operator=(const RegisterID& other);
    ~RegisterID();
};

// Equal when type, number and index are equal and both have no index register, or both have equal ones.
bool operator==(const RegisterID& a, const RegisterID& b);
bool operator!=(const RegisterID& a, const RegisterID& b);
// Type, then number, then index; then the one without an index register is the smaller, and two index
// registers compare as Registers. A strict weak order: register ids are map keys.
bool operator<(const RegisterID& a, const RegisterID& b);

// A register operand: the register and the components that the operand reads or writes.
struct Register
{
    RegisterID reg;
    RegisterMask mask = 0;

    constexpr Register() = default;
    Register(const RegisterID& id, RegisterMask nMask) : reg(id), mask(nMask) {}
};

constexpr RegisterID::RegisterID(RegisterType t, std::uint32_t nNumber, std::uint32_t nIndex,
                                 const Register* pIndex)
    : type(t), number(nNumber), index(nIndex),
      pIndexRegister(pIndex != nullptr ? new Register(*pIndex) : nullptr)
{
}

bool operator==(const Register& a, const Register& b);
bool operator!=(const Register& a, const Register& b);
// The RegisterID order; for equal ids the smaller mask is the smaller.
bool operator<(const Register& a, const Register& b);

// One loop level of a program counter.
struct LoopState
{
    InstructionNumber nLoopStart = 0; // the loop's first instruction
    InstructionNumber nLoopEnd = 0;   // the loop's end
    std::uint32_t nLoopIteration = 0; // 0 for the first pass
};

bool operator==(const LoopState& a, const LoopState& b);
bool operator!=(const LoopState& a, const LoopState& b);

// A stop position that tells loop iterations apart. Both members are open to the code that drives execution.
struct ProgramCounter
{
    InstructionNumber m_nPos = 0;
    std::vector<LoopState> m_LoopStack; // outermost first, innermost last

    constexpr ProgramCounter() = default;
    constexpr ProgramCounter(InstructionNumber nPos)
        : m_nPos(nPos) {} // NOLINT: a position is a program counter

    // Pushes {start, end, 0} unless the innermost level already has that start (the caller counts
    // iterations).
    void AddLoop(InstructionNumber nLoopStart, InstructionNumber nLoopEnd);

    // Copies the outermost level whose start is nLoopStart into state and returns true; false, state
    // untouched, when there is none.
    bool GetLoopState(InstructionNumber nLoopStart, LoopState& state) const;
};

// Compares the common loop levels from the outermost (start, then iteration), then the positions. Loop
// ends and the deeper stack's extra levels take no part; operator> is the mirror image, not the negation.
bool operator<(const ProgramCounter& a, const ProgramCounter& b);
bool operator>(const ProgramCounter& a, const ProgramCounter& b);
// Equal positions and equal loop stacks (every level, loop ends included).
bool operator==(const ProgramCounter& a, const ProgramCounter& b);
bool operator!=(const ProgramCounter& a, const ProgramCounter& b);

// Display and debug mode. DM_Current, where a mode is an argument, keeps the debugger's current mode.
enum Mode : std::uint32_t
{
    DM_Unknown = 0,
    DM_Current = 0,
    DM_Asm = 1,
    DM_Mixed = 2,
    DM_Source = 4,
};

// What IShaderDebugger::CreateShaderDebugger is asked for. The Windows build (QUILLON_WITH_DIRECTX) puts the
// three Direct3D values first.
enum Platform : std::int32_t
{
#if defined(QUILLON_WITH_DIRECTX)
    PLT_DX9 = 0,
    PLT_DX10 = 1,
    PLT_DX11 = 2,
    PLT_OpenGL = 3,
    PLT_VOX = 4,
    PLT_OpenCL = 5,
#else
    PLT_OpenGL = 0,
    PLT_VOX = 1,
    PLT_OpenCL = 2,
#endif
};

// Log levels.
enum LogType : std::int32_t
{
    NA_LOG_TYPE = 0,
    logRAW = 1,
    logASSERT = 2,
    logERROR = 3,
    logWARNING = 4,
    logMESSAGE = 5,
    logTRACE = 6,
    logVERBOSE = 7,
    logMAX = 8,
};

enum LogTraceType : std::int32_t
{
    NA_LOGTRACE_TYPE = 0,
    traceENTER = 1,
    traceEXIT = 2,
    traceMESSAGE = 3,
};

// Facts about a shader, filled by the shader object.
struct ShaderInfo
{
    std::uint32_t textModes = 0;  // Mode bits in which text can be shown
    std::uint32_t debugModes = 0; // Mode bits in which the shader can be debugged
    std::string strFunction;      // entry function
    LineNumber nFunctionLine = 0;
    std::string strHash;
    std::string strDebugErrorAsm; // why the shader cannot be debugged in that mode; empty when it can
    std::string strDebugErrorMixed;
    std::string strDebugErrorSource;
    ShaderUtils::ShaderType shaderType = ShaderUtils::ST_Unknown;
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    union
    {
        struct
        {
            bool bOutputsColor;
            bool bOutputsDepth;
            bool bOutputsCoverageMask;
        } PS;
        struct
        {
            bool bOutputsStructured;
            bool bOutputsRaw;
            std::uint32_t nThreadGroupSize[3];
        } CS;
        struct
        {
            bool bOutputsPosition;
            std::uint32_t nPositionReg;
        } VS;
    };

    // Every stage fact false or 0, whichever stage is read.
    ShaderInfo() { std::memset(static_cast<void*>(&CS), 0, sizeof(CS)); }
};

enum VariableIDType : std::int32_t
{
    VID_LastTouched = 0,
    VID_ByRegister = 1,
    VID_ByName = 2,
};

// How a caller names a variable: a register name or a global result name (ignored for VID_LastTouched).
struct VariableID
{
    VariableIDType type = VID_LastTouched;
    std::string strName;
};

using ShaderLinkage = std::vector<std::string>;                // linkage names given to StartDebugging
using ProfileResults = std::map<std::uint32_t, std::uint32_t>; // counts per instruction

// Two mirror-image maps: left, instruction number to line number; right, line number to instruction number.
struct PC_LineNumberMap
{
    std::map<std::uint32_t, std::uint32_t> left;
    std::map<std::uint32_t, std::uint32_t> right;

    void clear()
    {
        left.clear();
        right.clear();
    }
};

// The null constants, built at load in this order and immutable afterwards.
// The three objects are constant-initialised, so other units may use them in their own initialisers.
inline constexpr LineNumber g_INVALID_LINE_NUMBER = 0xFFFFFFFFu;
inline constexpr InstructionNumber g_Inst_NULL = 0xFFFFFFFFu;
extern const ProgramCounter g_PC_NULL; // position g_Inst_NULL, no loop levels
extern const RegisterID g_RegID_NULL;  // RT_Unknown, 0, 0, no index register
extern const Register g_Reg_NULL;      // g_RegID_NULL with mask 0

// Deletes the object when the pointer is not null and nulls the pointer.
template <typename T>
void SD_SAFE_DELETE(T*& p)
{
    if (p != nullptr)
    {
        delete p;
        p = nullptr;
    }
}

// Frees a block of the C allocator when the pointer is not null and nulls the pointer.
template <typename T>
void SD_SAFE_FREE(T*& p)
{
    if (p != nullptr)
    {
        std::free(p);
        p = nullptr;
    }
}

} // namespace NEB_ShaderDebugger
