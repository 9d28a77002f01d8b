// Source-level (HLSL) stepping of a Direct3D 10/11 shader: the compiler's debug information turned into
// per-line tables. For every line of the joined HLSL source it keeps which instructions belong to it and
// which components of which HLSL variables those instructions write into which register components; for the
// input signature it keeps one record per element.
//
// Lines are 0-based lines of the container's joined source text (every file's text and a line break, files
// in their debug-information order). Only scalar and vector variables of at most four components are
// described; a shader whose debug information writes an array, matrix or structure is refused.
#pragma once

#include "IShaderDebugger.h"
#include "ShaderDebuggerTypes.h"

#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace NEB_ShaderDebugger
{

// The opcode that no instruction has: the record of an input element.
inline constexpr std::uint32_t g_nNoOpcode = 107;
// The channel-map entry of a variable component that no register component holds.
inline constexpr std::uint8_t g_nNoChannel = 4;

// The framework register kind of a debug-information register set: input, output, temporary and sampler;
// every other set is RT_Unknown.
RegisterType DebugRegisterSetToRegisterType(std::uint32_t nRegisterSet);

// One register that holds components of one variable, as written at one program counter.
struct RegisterComponent
{
    Register reg;                  // the register and the mask of its components that hold the variable
    ProgramCounter pc = g_PC_NULL; // the writing instruction (debug record index); g_PC_NULL for inputs
    RegisterMask variableMask = 0; // the variable components held here
    std::uint8_t nComponents = 0;  // the variable's component count
    std::uint8_t channelMap[4] = {g_nNoChannel, g_nNoChannel, g_nNoChannel,
                                  g_nNoChannel}; // by variable comp.

    // Never written: no instruction and no size.
    bool IsEmpty() const { return pc == g_PC_NULL && nComponents == 0; }
};

// One HLSL variable, or one flow-control or other instruction, on one line.
class CVariableRegisterMapping
{
public:
    // Equal names, class, type, scope, opcode, program counter, element and array-index counts, and at each
    // index components of equal register identity, mask and program counter.
    bool operator==(const CVariableRegisterMapping& other) const;
    // Whether both records are of one variable: equal names, scope, class, type and element count, wherever
    // and through whichever registers they write it.
    bool IsSameVariable(const CVariableRegisterMapping& other) const;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& strName) { m_strName = strName; }
    const std::string& GetClass() const { return m_strClass; }
    void SetClass(const std::string& strClass) { m_strClass = strClass; }
    const std::string& GetType() const { return m_strType; }
    void SetType(const std::string& strType) { m_strType = strType; }
    const std::string& GetScope() const { return m_strScope; }
    void SetScope(const std::string& strScope) { m_strScope = strScope; }
    std::uint32_t GetOpcode() const { return m_nOpcode; }
    void SetOpcode(std::uint32_t nOpcode) { m_nOpcode = nOpcode; }
    const ProgramCounter& GetPC() const { return m_PC; }
    void SetPC(const ProgramCounter& pc) { m_PC = pc; }
    std::uint32_t GetElements() const { return uElements; }
    std::uint32_t GetArrayIndices() const { return uArrayIndices; }
    const std::vector<std::uint32_t>& GetArrayDimensions() const { return m_ArrayDimensions; }
    const std::vector<RegisterComponent>& GetComponents() const { return m_Components; }
    std::vector<RegisterComponent>& GetComponents() { return m_Components; }

    // Nothing for 0; otherwise n components, new ones empty.
    void SetElements(std::uint32_t n);
    // Nothing for 0; otherwise the dimensions, and as many elements as their product.
    void SetArrayIndices(std::uint32_t n, const std::vector<std::uint32_t>& dims);
    // The first component of that register identity written at pc's position; -1 when none.
    int FindComponent(const RegisterID& id, const ProgramCounter& pc) const;
    // False for an index outside the components.
    bool IsComponentEmpty(std::size_t nIndex) const;
    // An empty component becomes c; one of c's register and program counter takes c's register and variable
    // components and its channels where it has none. False otherwise, or outside the components.
    bool MergeComponent(std::size_t nIndex, const RegisterComponent& c);
    // The component program counter with the greatest position (the first of equals), or the record's own
    // program counter when it has no components.
    ProgramCounter GetLatestProgramCounter() const;

private:
    std::string m_strName;
    std::string m_strClass;
    std::string m_strType;
    std::string m_strScope;
    std::uint32_t m_nOpcode = g_nNoOpcode;
    std::uint32_t uElements = 0;
    std::uint32_t uArrayIndices = 0;
    ProgramCounter m_PC = g_PC_NULL;
    std::vector<std::uint32_t> m_ArrayDimensions;
    std::vector<RegisterComponent> m_Components;
};

using VariableRegisterList = std::vector<CVariableRegisterMapping>;

// The name of the result that shows register component `nComponent` of a record: the variable's name when
// the record has one register component, else the name followed by the component's index (pos0, pos1).
std::string GetVariableResultName(const CVariableRegisterMapping& record, std::size_t nComponent);

// Owned by a Direct3D 10/11 shader object; also holds its display mode. It describes a container that the
// caller owns and keeps alive for as long as it asks questions. It creates no thread and takes no lock.
class CShaderDebuggerDXX_HLSLInstrumentation
{
public:
    // The debugger (not owned) gives the host for logging; a null one is reported.
    explicit CShaderDebuggerDXX_HLSLInstrumentation(IShaderDebugger* pDebugger);
    // Stores both and parses nothing.
    CShaderDebuggerDXX_HLSLInstrumentation(IShaderDebugger* pDebugger,
                                           const D3D10ShaderObject* pShaderObject);
    virtual ~CShaderDebuggerDXX_HLSLInstrumentation() = default;

    virtual Mode GetMode() const { return m_Mode; }
    // DM_Asm, DM_Mixed and DM_Source are taken (true); anything else leaves mode 0 (false).
    virtual bool SetMode(Mode mode);

    void Initialize();
    // Describes the container (not owned) and parses its debug information; false, with GetLastError, when
    // it cannot be stepped through in source mode.
    bool SetShaderObject(const D3D10ShaderObject* pShaderObject);
    bool ParseInstrumentation();
    bool SemanticParsingShaderInputChunk();
    bool SemanticParsingShaderDebugChunk();

    const std::string& GetFunctionName() const { return m_strFunctionName; }
    std::uint32_t GetFunctionLine() const { return m_nFunctionLine; }
    const std::string& GetLastError() const { return m_strLastError; }
    std::uint32_t GetFirstExecutableLine() const { return m_nFirstExecutableLine; }
    std::uint32_t GetEntryEndLine() const { return m_nEntryEndLine; }
    std::uint32_t GetLastLine() const { return m_nLastLine; }
    std::size_t GetLineCount() const { return m_VariableRegisterTable.size(); }

    // next = line; the first line after it that has records (true), or line + 1 (false). False also beyond
    // the last line with records.
    bool GetNextInstrumentedLine(ProgramCounter& next, const ProgramCounter& line) const;
    // The nearest line below that has records (true); previous = line when none, or the first executable
    // line when line is not above it (false).
    bool GetPreviousInstrumentedLine(std::uint32_t& previous, std::uint32_t line) const;
    // A copy of the line's records; false beyond the last line with records.
    bool GetLineRecords(VariableRegisterList& out, std::uint32_t line) const;
    // The records of the entry function visible at a line: from the line down to the first executable line,
    // those of the scope met first, each once.
    bool GetVisibleVariables(VariableRegisterList& out, std::uint32_t line) const;
    bool GetInputVariables(VariableRegisterList& out) const;
    // The variable components of the record's variable defined at the line: 0 when the query fails.
    RegisterMask GetDefinedComponents(const CVariableRegisterMapping& record, std::uint32_t line) const;
    // The program counters that make up the line, with the line's loop stack (the execute list of a source
    // step); false beyond the table, or for a line with a loop when no loop iteration is given.
    bool GetLineProgramCounters(std::vector<ProgramCounter>& out, const ProgramCounter& line) const;
    // The line on which the record of a flow-control instruction was placed; false when none was.
    bool GetFlowControlLine(std::uint32_t& line, std::uint32_t nInstruction) const;
    // The line of the token that an instruction was compiled from, wherever its record was placed; false
    // beyond the debug information's instructions.
    bool GetInstructionLine(std::uint32_t& line, std::uint32_t nInstruction) const;
    // How many instructions the debug information describes, one per executable instruction.
    std::size_t GetInstructionCount() const { return m_InstructionLines.size(); }
    // The smallest program counter of the line's records; false (g_PC_NULL) when there is none.
    bool GetFirstProgramCounterOfLine(ProgramCounter& out, const ProgramCounter& line) const;
    // The name of the first input record holding a component of the register; empty when none.
    void GetInputVariableName(std::string& out, const Register& reg) const;
    // The index of the line's first record of that name; -1 when none or outside the table.
    int FindRecordOnLine(std::uint32_t line, const std::string& strName) const;

    // Log the tables at logMESSAGE.
    void DumpInputVariableRegisterTable() const;
    void DumpVariableRegisterTable() const;
    void DumpVariableRegisterItem(const CVariableRegisterMapping& record, std::uint32_t line,
                                  std::uint32_t index) const;

private:
    CShaderDebuggerHost* Host() const;
    bool ParseLineNumber(std::uint32_t& line, const ShaderUtils::D3D10_SHADER_DEBUG_INST_INFO& record) const;
    bool SemanticParsingPerInstructionOutput(const ShaderUtils::D3D10_SHADER_DEBUG_OUTPUTREG_INFO& output,
                                             std::uint32_t line, const ProgramCounter& pc,
                                             const std::string& strScope, std::uint32_t nOpcode);
    // Per instruction the line of the first later instruction on a line further down (lower) and on any
    // other line (other); -1 when there is none.
    struct FollowingLines
    {
        std::vector<std::int64_t> lower;
        std::vector<std::int64_t> other;
        std::vector<std::uint32_t> elseLines; // the source lines that show an else, ascending
    };
    // A variable's record on a line for one register written by one instruction: line, name, register
    // type and number, instruction position.
    using ComponentKey = std::tuple<std::uint32_t, std::string, std::uint32_t, std::uint32_t, std::uint32_t>;
    void PlaceFlowControlRecord(CVariableRegisterMapping& record, std::uint32_t nInstruction,
                                std::uint32_t line, const FollowingLines& following,
                                std::uint32_t& nElseLine);
    std::string GetFunctionScopeName(std::uint32_t nInstruction) const;
    void AppendRecord(std::uint32_t line, const CVariableRegisterMapping& record);
    void EnsureLineCapacity(std::uint32_t line);
    bool FindFirstExecutableLine(std::uint32_t& line);
    bool FindEntryEndLine(std::uint32_t start);
    bool HasRecords(std::uint32_t line) const;

    IShaderDebugger* m_pDebugger = nullptr;
    const D3D10ShaderObject* m_pShaderObject = nullptr;
    Mode m_Mode = DM_Unknown;
    std::uint32_t m_nFirstExecutableLine = 0;
    std::uint32_t m_nLastLine = 0;
    std::vector<VariableRegisterList> m_VariableRegisterTable;
    VariableRegisterList m_InputVariableRegisterTable;
    std::string m_strFunctionName;
    std::uint32_t m_nFunctionLine = 0;
    std::uint32_t m_nEntryEndLine = 0;
    std::string m_strLastError;
    std::map<std::uint32_t, std::uint32_t> m_FlowControlLines;
    std::vector<std::uint32_t> m_InstructionLines; // by instruction, its token's line
    // While the debug information is parsed: where each variable record's one component is.
    std::map<ComponentKey, std::size_t> m_ComponentRecords;
    // The number of lines the table is made with: g_nMaxHLSLLines at first, then grown for this instance
    // only, by lines that lie in the source text.
    std::uint32_t m_nMaxHLSLLines = 0;
};

} // namespace NEB_ShaderDebugger
