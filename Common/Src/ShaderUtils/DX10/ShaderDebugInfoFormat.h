// The layout of a shader container's debug-information chunk (SDBG): a header of 21 words, seven record
// tables, a store of 32-bit values and a string store. The container object and the text dump both read the
// chunk through ShaderDebugInfoView, which checks every table, store and string against the chunk's bytes.
#pragma once

#include "ShaderUtils/DX10/ByteView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ShaderUtils
{

// All offsets of the tables and stores count from the header's start (its word 0 is also its size); string
// offsets count from the string store.
struct D3D10_SHADER_DEBUG_INFO
{
    std::uint32_t Size;
    std::uint32_t Creator;
    std::uint32_t EntrypointName;
    std::uint32_t ShaderTarget;
    std::uint32_t CompileFlags;
    std::uint32_t Files;
    std::uint32_t FileInfo;
    std::uint32_t Instructions;
    std::uint32_t InstructionInfo;
    std::uint32_t Variables;
    std::uint32_t VariableInfo;
    std::uint32_t InputVariables;
    std::uint32_t InputVariableInfo;
    std::uint32_t Tokens;
    std::uint32_t TokenInfo;
    std::uint32_t Scopes;
    std::uint32_t ScopeInfo;
    std::uint32_t ScopeVariables;
    std::uint32_t ScopeVariableInfo;
    std::uint32_t UintOffset;
    std::uint32_t StringOffset;

    static constexpr std::uint32_t g_nWords = 21;
};

struct D3D10_SHADER_DEBUG_FILE_INFO
{
    std::uint32_t FileName; // string offset
    std::uint32_t FileNameLen;
    std::uint32_t FileData; // string offset of the source text
    std::uint32_t FileLen;

    static constexpr std::uint32_t g_nWords = 4;
};

// What one output component of an instruction holds: a variable and the ranges the compiler proved for it.
struct D3D10_SHADER_DEBUG_OUTPUTVAR
{
    std::uint32_t Var; // all bits set: no variable
    std::uint32_t uValueMin;
    std::uint32_t uValueMax;
    std::int32_t iValueMin;
    std::int32_t iValueMax;
    float fValueMin;
    float fValueMax;
    std::uint32_t bNaNPossible;
    std::uint32_t bInfPossible;

    static constexpr std::uint32_t g_nWords = 9;
};

struct D3D10_SHADER_DEBUG_OUTPUTREG_INFO
{
    std::uint32_t OutputRegisterSet;
    std::uint32_t OutputReg;
    std::uint32_t TempArrayReg;
    std::uint32_t OutputComponents[4];
    D3D10_SHADER_DEBUG_OUTPUTVAR OutputVars[4]; // x, y, z, w
    std::uint32_t IndexReg;
    std::uint32_t IndexComp;

    static constexpr std::uint32_t g_nWords = 45;
};

struct D3D10_SHADER_DEBUG_INST_INFO
{
    std::uint32_t Id;
    std::uint32_t Opcode;
    std::uint32_t uOutputs; // at most g_nMaxOutputs are described
    D3D10_SHADER_DEBUG_OUTPUTREG_INFO pOutputs[2];
    std::uint32_t TokenId;
    std::uint32_t NestingLevel;
    std::uint32_t Scopes;
    std::uint32_t ScopeInfo; // byte offset of the scope list in the value store
    std::uint32_t AccessedVars;
    std::uint32_t AccessedVarsInfo; // byte offset of the accessed-variable list in the value store

    static constexpr std::uint32_t g_nWords = 99;
    static constexpr std::uint32_t g_nMaxOutputs = 2;
};

struct D3D10_SHADER_DEBUG_VAR_INFO
{
    std::uint32_t TokenId;
    std::uint32_t Type;
    std::uint32_t Register;
    std::uint32_t Component;
    std::uint32_t ScopeVar;
    std::uint32_t ScopeVarOffset;

    static constexpr std::uint32_t g_nWords = 6;
};

struct D3D10_SHADER_DEBUG_INPUT_INFO
{
    std::uint32_t Var;
    std::uint32_t InitialRegisterSet;
    std::uint32_t InitialBank;
    std::uint32_t InitialRegister;
    std::uint32_t InitialComponent;
    std::uint32_t InitialValue;

    static constexpr std::uint32_t g_nWords = 6;
};

struct D3D10_SHADER_DEBUG_TOKEN_INFO
{
    std::uint32_t File;
    std::uint32_t Line; // from 1
    std::uint32_t Column;
    std::uint32_t TokenLength;
    std::uint32_t TokenId; // string offset of the token's text

    static constexpr std::uint32_t g_nWords = 5;
};

struct D3D10_SHADER_DEBUG_SCOPE_INFO
{
    std::uint32_t ScopeType;
    std::uint32_t Name; // string offset
    std::uint32_t uNameLen;
    std::uint32_t uVariables;
    std::uint32_t VariableData; // byte offset of the variable list in the value store

    static constexpr std::uint32_t g_nWords = 5;
};

struct D3D10_SHADER_DEBUG_SCOPEVAR_INFO
{
    std::uint32_t TokenId;
    std::uint32_t VarType;
    std::uint32_t Class;
    std::uint32_t Rows;
    std::uint32_t Columns;
    std::uint32_t StructMemberScope;
    std::uint32_t uArrayIndices;
    std::uint32_t ArrayElements;
    std::uint32_t ArrayStrides;
    std::uint32_t uVariables;
    std::uint32_t uFirstVariable;

    static constexpr std::uint32_t g_nWords = 11;
};

// Debug register sets, scope types and the "no variable" mark of the format.
inline constexpr std::uint32_t g_nDebugRegisterSetInput = 0;
inline constexpr std::uint32_t g_nDebugRegisterSetOutput = 1;
inline constexpr std::uint32_t g_nDebugRegisterSetTemp = 4;
inline constexpr std::uint32_t g_nDebugRegisterSetSampler = 7;
inline constexpr std::uint32_t g_nDebugRegisterSetLiteral = 9;
inline constexpr std::uint32_t g_nDebugScopeFunctionParameters = 4;
inline constexpr std::uint32_t g_nDebugNoVariable = 0xFFFFFFFFu;

// The debug-information chunk data, checked once on Open: afterwards every record of every table can be read,
// and strings and value lists are checked one by one as they are asked for.
class ShaderDebugInfoView
{
public:
    // False when the data cannot hold the header, the header's size word points outside the data, or a table
    // or store does not fit.
    bool Open(ByteView data);

    const D3D10_SHADER_DEBUG_INFO& Header() const { return m_Header; }

    // Record `nIndex` of its table; false when the index is not below the table's count.
    bool ReadFile(std::uint32_t nIndex, D3D10_SHADER_DEBUG_FILE_INFO& record) const;
    bool ReadInstruction(std::uint32_t nIndex, D3D10_SHADER_DEBUG_INST_INFO& record) const;
    bool ReadVariable(std::uint32_t nIndex, D3D10_SHADER_DEBUG_VAR_INFO& record) const;
    bool ReadInputVariable(std::uint32_t nIndex, D3D10_SHADER_DEBUG_INPUT_INFO& record) const;
    bool ReadToken(std::uint32_t nIndex, D3D10_SHADER_DEBUG_TOKEN_INFO& record) const;
    bool ReadScope(std::uint32_t nIndex, D3D10_SHADER_DEBUG_SCOPE_INFO& record) const;
    bool ReadScopeVariable(std::uint32_t nIndex, D3D10_SHADER_DEBUG_SCOPEVAR_INFO& record) const;

    // `nLength` characters at a string offset; an empty text for length 0. False when they do not fit.
    bool ReadString(std::uint32_t nOffset, std::uint32_t nLength, std::string& strText) const;
    // The zero-terminated text at a string offset; false without a terminator inside the chunk.
    bool ReadCString(std::uint32_t nOffset, std::string& strText) const;
    // `nCount` 32-bit values at a byte offset of the value store; false when they do not fit.
    bool ReadValues(std::uint32_t nByteOffset, std::uint32_t nCount,
                    std::vector<std::uint32_t>& values) const;
    // Every whole 32-bit value from the value store's start to the chunk's end, and their number.
    void ReadValueStore(std::vector<std::uint32_t>& values) const;
    std::uint64_t ValueStoreWords() const { return m_Values.Size() / 4; }

private:
    template <typename Record>
    bool ReadRecord(std::uint32_t nTableOffset, std::uint32_t nCount, std::uint32_t nIndex,
                    Record& record) const;

    D3D10_SHADER_DEBUG_INFO m_Header{};
    ByteView m_Base;    // from the header to the end of the chunk data
    ByteView m_Strings; // from the string store to the end
    ByteView m_Values;  // from the value store to the end
};

} // namespace ShaderUtils
