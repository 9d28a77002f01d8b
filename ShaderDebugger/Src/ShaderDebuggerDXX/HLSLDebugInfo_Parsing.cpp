// Building the per-line tables from the container's input signature and debug information.
#include "HLSLDebugInfo.h"

#include "DX10OpCodeTable.h"
#include "ShaderDebuggerLog.h"

#include "ShaderUtils/DX10/ShaderDebugInfoNames.h"
#include "ShaderUtils/StringUtils.h"

#include <algorithm>

using namespace ShaderUtils;

namespace NEB_ShaderDebugger
{
namespace
{

constexpr const char* g_szCannotParse =
    "Can not debug this shader in HLSL mode - can not parse instrumentation.";
constexpr const char* g_szUnsupportedVariables =
    "HLSL: The shader contains array, matrix, structure variables that are not supported yet.\n";
// The number of lines a table is made with. Each instance grows its own from there, and only for lines that
// lie in the source text: one value grown for the whole process let any container size every later table.
constexpr std::uint32_t g_nMaxHLSLLines = 1000;
constexpr std::uint32_t g_nLineGrowth = 100;
// Bits 0 to 10 of a D3D10 opcode token hold the opcode itself. The bits above them carry modifiers
// and the instruction length, which must be masked off before the value is compared or looked up.
constexpr std::uint32_t g_nOpcodeMask = 0x7FF;
// Lines are kept as signed 64-bit values while they are being resolved, so that this marker cannot
// collide with a 32-bit line number.
constexpr std::int64_t g_nNoLine = -1;
// A variable of more than four components, or one that is a later component than w, is an array, matrix or
// structure.
constexpr std::uint32_t g_nMaxVectorComponents = 4;

// The values are those of the D3D10 token format, since they are compared with opcodes taken
// straight from the container; they must not be renumbered.
enum FlowControlOpcode : std::uint32_t
{
    OP_Break = 2,
    OP_BreakC = 3,
    OP_Else = 18,
    OP_EndIf = 21,
    OP_EndLoop = 22,
    OP_If = 31,
    OP_Loop = 48,
};

// For each instruction, the first later one whose line `follows` its own (by the given rule), skipping
// instructions without a line; -1 when none. One pass from the end keeps this linear for any program.
template <typename Follows>
std::vector<std::int64_t> FirstFollowingLine(const std::vector<std::int64_t>& lines, Follows follows)
{
    std::vector<std::int64_t> result(lines.size(), g_nNoLine);
    std::vector<std::int64_t> candidates; // lines of later instructions, nearest last
    for (std::size_t i = lines.size(); i-- > 0;)
    {
        if (lines[i] == g_nNoLine)
        {
            continue;
        }
        while (!candidates.empty() && !follows(candidates.back(), lines[i]))
        {
            candidates.pop_back();
        }
        result[i] = candidates.empty() ? g_nNoLine : candidates.back();
        candidates.push_back(lines[i]);
    }
    return result;
}

// The source lines on which FindNextKeyword would find the keyword: executable lines (trimmed, not empty, not
// a comment or directive) that hold it. Found in one pass, so that a shader of many else instructions does
// not search its whole source once for each.
std::vector<std::uint32_t> ExecutableLinesWith(const std::string& strKeyword, const std::string& strSource)
{
    std::vector<std::uint32_t> found;
    if (strSource.empty())
    {
        return found;
    }
    std::vector<std::string> lines;
    StringUtils::SplitStringIntoLines(strSource, lines, true);
    for (std::size_t l = 0; l < lines.size(); ++l)
    {
        const std::string& strLine = lines[l];
        if (!strLine.empty() && strLine[0] != '/' && strLine[0] != '#' &&
            strLine.find(strKeyword) != std::string::npos)
        {
            // The indices are zero-based, as the table's lines are, and come out in ascending
            // order, which the binary search in PlaceFlowControlRecord depends on.
            found.push_back(static_cast<std::uint32_t>(l));
        }
    }
    return found;
}

} // namespace

CShaderDebuggerDXX_HLSLInstrumentation::CShaderDebuggerDXX_HLSLInstrumentation(IShaderDebugger* pDebugger)
    : m_pDebugger(pDebugger)
{
    SD_CHECK_MSG(Host(), pDebugger != nullptr, "pDebugger != NULL");
    Initialize();
}

CShaderDebuggerDXX_HLSLInstrumentation::CShaderDebuggerDXX_HLSLInstrumentation(
    IShaderDebugger* pDebugger, const D3D10ShaderObject* pShaderObject)
    : m_pDebugger(pDebugger), m_pShaderObject(pShaderObject)
{
    SD_CHECK_MSG(Host(), pDebugger != nullptr, "pDebugger != NULL");
    SD_CHECK_MSG(Host(), pShaderObject != nullptr, "pShaderObject != NULL");
    Initialize();
}

CShaderDebuggerHost* CShaderDebuggerDXX_HLSLInstrumentation::Host() const
{
    // The constructors reach this while checking m_pDebugger itself, so a null debugger has to
    // give a null host here instead of being dereferenced.
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

void CShaderDebuggerDXX_HLSLInstrumentation::Initialize()
{
    m_nMaxHLSLLines = g_nMaxHLSLLines;
    // Every line starts with an empty list, and an empty list is what HasRecords takes as a line
    // without code.
    m_VariableRegisterTable.assign(m_nMaxHLSLLines, VariableRegisterList());
    m_nFirstExecutableLine = 0;
    m_nLastLine = 0;
    m_Mode = DM_Unknown;
    m_nFunctionLine = 0;
    m_nEntryEndLine = 0;
    m_strFunctionName.clear();
    m_strLastError.clear();
}

bool CShaderDebuggerDXX_HLSLInstrumentation::SetMode(Mode mode)
{
    if (mode == DM_Asm || mode == DM_Mixed || mode == DM_Source)
    {
        m_Mode = mode;
        return true;
    }
    // A refused value also discards the mode set before, so after a false return the mode is
    // DM_Unknown and not the previous one.
    m_Mode = DM_Unknown;
    return false;
}

// The pointer is stored, not the object's contents, and the parsing and dump methods read through
// it. The parse runs at once, so the result tells whether the tables could be built for this
// object.
bool CShaderDebuggerDXX_HLSLInstrumentation::SetShaderObject(const D3D10ShaderObject* pShaderObject)
{
    m_pShaderObject = pShaderObject;
    return ParseInstrumentation();
}

bool CShaderDebuggerDXX_HLSLInstrumentation::ParseInstrumentation()
{
    // What an earlier container left would otherwise answer for this one.
    m_FlowControlLines.clear();
    m_strLastError.clear();
    bool bOk = SemanticParsingShaderInputChunk();
    // The call stands to the left of && so that the debug chunk is parsed even when the input
    // signature failed. Its clearing of the old tables happens in either case.
    bOk = SemanticParsingShaderDebugChunk() && bOk;
    if (!bOk && m_strLastError.empty())
    {
        m_strLastError = g_szCannotParse;
    }
    // Both parsers report a null object through their result, but the dumps below dereference it,
    // so this exit has to come before them. The dumps themselves also run after a failed parse and
    // then show the records gathered up to the point where it stopped.
    if (m_pShaderObject == nullptr)
    {
        return false;
    }
    DumpInputVariableRegisterTable();
    DumpVariableRegisterTable();
    if (!bOk)
    {
        return false;
    }
    m_strFunctionName = m_pShaderObject->GetEntryPointName();
    const std::uint32_t nEntryLine = m_pShaderObject->GetEntryPointLine();
    m_nFunctionLine = nEntryLine != 0 ? nEntryLine - 1 : 0;
    // The order matters: the line is passed by reference, and when it is 0 this call moves it to
    // the first line that has records. FindEntryEndLine then starts from the corrected line.
    FindFirstExecutableLine(m_nFunctionLine);
    FindEntryEndLine(m_nFunctionLine);
    return true;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::SemanticParsingShaderInputChunk()
{
    m_InputVariableRegisterTable.clear();
    if (!SD_CHECK_MSG(Host(), m_pShaderObject != nullptr, "m_pShaderObject != NULL"))
    {
        return false;
    }
    const std::vector<std::string>& names = m_pShaderObject->GetInputSemanticNames();
    const std::vector<D3D10ShaderObject::D3D10_Signature>& elements = m_pShaderObject->GetInputSignatures();
    // Names and signature elements are parallel lists, paired by index. Stopping at the shorter
    // one keeps both accesses in range if their sizes differ.
    for (std::size_t i = 0; i < elements.size() && i < names.size(); ++i)
    {
        const RegisterMask mask = elements[i].nMask & COMP_All;
        CVariableRegisterMapping record;
        record.SetName(names[i] + std::to_string(elements[i].dwSemanticIndex));
        record.SetClass("VECTOR");
        record.SetType("FLOAT");
        record.SetElements(1);
        RegisterComponent component;
        component.reg = Register(RegisterID(RT_Input, elements[i].dwRegister, 0), mask);
        std::uint8_t k = 0;
        // Packs the used register channels into consecutive variable components. For a mask with
        // bits 1 and 3 set, channelMap[0] becomes 1 and channelMap[1] becomes 3, variableMask ends
        // as 0x3 and k as 2. The map thus goes from variable component to register channel, the
        // same direction as for instruction outputs.
        for (std::uint8_t c = 0; c < 4; ++c)
        {
            if ((mask & (1u << c)) != 0)
            {
                component.channelMap[k] = c;
                component.variableMask |= RegisterMask(1u << k);
                ++k;
            }
        }
        component.nComponents = k;
        record.MergeComponent(0, component);
        m_InputVariableRegisterTable.push_back(record);
    }
    return true;
}

// Resolves an instruction to its token and the token to a line of its file. On false the caller
// must ignore `line`; the debug chunk parser keeps its no-line marker in that case.
bool CShaderDebuggerDXX_HLSLInstrumentation::ParseLineNumber(std::uint32_t& line,
                                                             const D3D10_SHADER_DEBUG_INST_INFO& record) const
{
    const std::vector<D3D10_SHADER_DEBUG_TOKEN_INFO>& DebugTokens = m_pShaderObject->GetDebugTokens();
    const std::vector<std::uint32_t>& DebugNumberOfLinesInFiles =
        m_pShaderObject->GetDebugNumberOfLinesInFiles();
    const std::uint32_t uTokenID = record.TokenId;
    // The order of these tests is needed: the token index is proved in range before the token's
    // line and file are read. Token lines count from 1, so 0 is refused as no line.
    if (!SD_CHECK(Host(), uTokenID < DebugTokens.size()) ||
        !SD_CHECK_MSG(Host(), DebugTokens[uTokenID].Line > 0, "DebugTokens[ uTokenID ].Line > 0") ||
        !SD_CHECK_MSG(Host(), DebugTokens[uTokenID].File < DebugNumberOfLinesInFiles.size(),
                      "DebugTokens[ uTokenID ].File < DebugNumberOfLinesInFiles.size()"))
    {
        return false;
    }
    // A line that its file's text does not hold cannot be shown, and must not size the tables.
    return SD_CHECK_MSG(
        Host(), m_pShaderObject->GetSourceLine(DebugTokens[uTokenID].File, DebugTokens[uTokenID].Line, line),
        "the token's line lies in its file's source text");
}

// Takes the first scope of the instruction that is a function's parameter scope. An empty result
// means that none was found, and FindEntryEndLine does not accept an empty name as its reference.
std::string CShaderDebuggerDXX_HLSLInstrumentation::GetFunctionScopeName(std::uint32_t nInstruction) const
{
    const auto& scopes = m_pShaderObject->GetDebugScopes();
    const auto& names = m_pShaderObject->GetDebugScopeNames();
    for (const std::uint32_t nScope : m_pShaderObject->GetDebugInstructionScopes(nInstruction))
    {
        if (nScope < scopes.size() && scopes[nScope].ScopeType == g_nDebugScopeFunctionParameters)
        {
            return names[nScope];
        }
    }
    return std::string();
}

bool CShaderDebuggerDXX_HLSLInstrumentation::SemanticParsingShaderDebugChunk()
{
    // The lists are emptied but the table keeps its size, so capacity gained for one container is
    // reused for the next. m_ComponentRecords has to be cleared along with them, as it stores
    // positions inside these lists.
    for (VariableRegisterList& records : m_VariableRegisterTable)
    {
        records.clear();
    }
    m_ComponentRecords.clear();
    m_InstructionLines.clear();
    if (!SD_CHECK_MSG(Host(), m_pShaderObject != nullptr, "m_pShaderObject != NULL"))
    {
        return false;
    }
    const auto& instructions = m_pShaderObject->GetDebugInstructions();
    if (instructions.empty() || m_pShaderObject->GetDebugTokenStrings().empty() ||
        m_pShaderObject->GetDebugVariables().empty())
    {
        return false;
    }
    // Every instruction's line once; an instruction whose line cannot be had is where the parse stops.
    std::vector<std::int64_t> lines(instructions.size(), g_nNoLine);
    // All lines are resolved before any record is placed, because an else, endif or endloop may be
    // shown on a line that belongs to a later instruction.
    for (std::size_t i = 0; i < instructions.size(); ++i)
    {
        std::uint32_t line = 0;
        if (ParseLineNumber(line, instructions[i]))
        {
            lines[i] = line;
        }
    }
    // An endif belongs to the next line further down, an endloop to the next other line (a loop's condition
    // may sit above it).
    std::string strSource;
    m_pShaderObject->GetSource(strSource);
    const FollowingLines following = {
        FirstFollowingLine(lines, [](std::int64_t later, std::int64_t own) { return later > own; }),
        FirstFollowingLine(lines, [](std::int64_t later, std::int64_t own) { return later != own; }),
        ExecutableLinesWith("else", strSource)};
    std::uint32_t nElseLine = 0;
    for (std::uint32_t i = 0; i < instructions.size(); ++i)
    {
        const D3D10_SHADER_DEBUG_INST_INFO& instruction = instructions[i];
        // Records of the instructions before this one stay in the tables although the parse fails.
        if (lines[i] == g_nNoLine)
        {
            return false;
        }
        const std::uint32_t line = static_cast<std::uint32_t>(lines[i]);
        EnsureLineCapacity(line);
        // One entry is pushed per instruction, in order and before any record is made, so the
        // index in this list is the instruction number that GetInstructionLine looks up.
        m_InstructionLines.push_back(line);
        const std::string strScope = GetFunctionScopeName(i);
        const std::uint32_t nOpcode = instruction.Opcode & g_nOpcodeMask;
        // Instructions that write registers are described by their outputs, one record or merge
        // per written component. An instruction with no outputs listed leaves no record, though
        // its line is still known. The others fall through to a single record without components.
        if (GetDX10OpCodeDestRegCount(nOpcode) != 0)
        {
            if (!SD_CHECK(Host(), instruction.uOutputs <= D3D10_SHADER_DEBUG_INST_INFO::g_nMaxOutputs))
            {
                return false;
            }
            for (std::uint32_t k = 0; k < instruction.uOutputs; ++k)
            {
                if (!SemanticParsingPerInstructionOutput(instruction.pOutputs[k], line, ProgramCounter(i),
                                                         strScope, nOpcode))
                {
                    return false;
                }
            }
            continue;
        }
        CVariableRegisterMapping record;
        record.SetScope(strScope);
        record.SetOpcode(nOpcode);
        record.SetPC(ProgramCounter(i));
        PlaceFlowControlRecord(record, i, line, following, nElseLine);
    }
    return true;
}

void CShaderDebuggerDXX_HLSLInstrumentation::PlaceFlowControlRecord(CVariableRegisterMapping& record,
                                                                    std::uint32_t nInstruction,
                                                                    std::uint32_t line,
                                                                    const FollowingLines& following,
                                                                    std::uint32_t& nElseLine)
{
    const std::uint32_t nOpcode = record.GetOpcode();
    // An if, like any instruction that is not flow control, is shown on its own token's line. It
    // returns before m_FlowControlLines is written, so GetFlowControlLine answers false for it.
    if (!IsDX10FlowControlOpCode(nOpcode) || nOpcode == OP_If)
    {
        AppendRecord(line, record);
        return;
    }
    std::int64_t nPlacedLine = g_nNoLine;
    switch (nOpcode)
    {
    case OP_Else:
    {
        // The else keyword sits on a later line than the instruction's token, and after the previous else.
        nElseLine = std::max(nElseLine, line);
        const auto it = std::upper_bound(following.elseLines.begin(), following.elseLines.end(), nElseLine);
        if (it != following.elseLines.end())
        {
            nElseLine = *it;
            nPlacedLine = nElseLine;
        }
        break;
    }
    case OP_EndIf:
    case OP_EndLoop:
        // Both lists are indexed by instruction number. An entry of -1, as for an endif with no
        // later instruction further down, leaves the instruction without a record.
        nPlacedLine = (nOpcode == OP_EndIf ? following.lower : following.other)[nInstruction];
        break;
    case OP_Loop:
    case OP_Break:
    case OP_BreakC:
        nPlacedLine = line;
        break;
    // Other flow control opcodes get neither a record nor an entry in m_FlowControlLines.
    default:
        return;
    }
    if (nPlacedLine == g_nNoLine)
    {
        return;
    }
    const std::uint32_t nLine = static_cast<std::uint32_t>(nPlacedLine);
    m_FlowControlLines[nInstruction] = nLine;
    // The caller has made room for the instruction's own line only. The line chosen here may come
    // from an instruction not yet reached or from the source text, so it can lie past the end of
    // the table.
    EnsureLineCapacity(nLine);
    AppendRecord(nLine, record);
}

bool CShaderDebuggerDXX_HLSLInstrumentation::SemanticParsingPerInstructionOutput(
    const D3D10_SHADER_DEBUG_OUTPUTREG_INFO& output, std::uint32_t line, const ProgramCounter& pc,
    const std::string& strScope, std::uint32_t nOpcode)
{
    const auto& variables = m_pShaderObject->GetDebugVariables();
    const auto& scopeVariables = m_pShaderObject->GetDebugScopeVariables();
    const auto& tokenStrings = m_pShaderObject->GetDebugTokenStrings();
    // `i` is the channel of the output register, and the entry at that position tells which
    // variable component the channel holds.
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const std::uint32_t v = output.OutputVars[i].Var;
        if (v == g_nDebugNoVariable)
        {
            continue;
        }
        if (!SD_CHECK(Host(), v < variables.size()) ||
            !SD_CHECK(Host(), variables[v].ScopeVar < scopeVariables.size()) ||
            !SD_CHECK(Host(), variables[v].TokenId < tokenStrings.size()))
        {
            return false;
        }
        const D3D10_SHADER_DEBUG_VAR_INFO& V = variables[v];
        const D3D10_SHADER_DEBUG_SCOPEVAR_INFO& S = scopeVariables[V.ScopeVar];
        // This test also keeps ScopeVarOffset below 4 before it indexes channelMap. One such
        // variable fails the whole debug chunk, not just this output, since the false result is
        // passed up through every caller.
        if (V.ScopeVarOffset >= g_nMaxVectorComponents || S.uVariables > g_nMaxVectorComponents ||
            S.uArrayIndices > 0)
        {
            SD_LOG(Host(), logWARNING, "%s", g_szUnsupportedVariables);
            return false;
        }
        RegisterComponent component;
        component.reg = Register(
            RegisterID(DebugRegisterSetToRegisterType(output.OutputRegisterSet), output.OutputReg, 0),
            GetComponent(i));
        component.pc = pc;
        component.variableMask = GetComponent(V.ScopeVarOffset);
        // Maps the variable's component to the register's channel. For a two-component variable
        // held in the z and w channels, i = 2 with offset 0 sets channelMap[0] to 2, and i = 3
        // with offset 1 sets channelMap[1] to 3.
        component.channelMap[V.ScopeVarOffset] = static_cast<std::uint8_t>(i);

        const std::string& strName = tokenStrings[V.TokenId];
        // The one record of this line and name that holds this register as written by this instruction
        // takes the component; a map finds it, as a line of an unrolled loop may hold thousands of records.
        const ComponentKey key{line, strName, component.reg.reg.type, component.reg.reg.number, pc.m_nPos};
        const auto held = m_ComponentRecords.find(key);
        // A four-component write passes here four times: the first creates the record and the
        // other three merge into it. Positions stay valid because records are only appended to a
        // line during the parse.
        if (held != m_ComponentRecords.end())
        {
            m_VariableRegisterTable[line][held->second].MergeComponent(0, component);
            continue;
        }
        CVariableRegisterMapping record;
        record.SetName(strName);
        record.SetClass("VECTOR");
        record.SetType(GetVariableTypeName(V.Type));
        record.SetScope(strScope);
        record.SetOpcode(nOpcode);
        // This is the size of the whole variable, not the number of components written. Writing
        // just x of a three-component variable gives nComponents 3 with a variableMask of one
        // component.
        component.nComponents = static_cast<std::uint8_t>(S.uVariables & 0xFF);
        record.SetElements(1);
        record.MergeComponent(0, component);
        // The list's size before the append is the index the new record will take, so this line
        // must come before AppendRecord.
        m_ComponentRecords[key] = m_VariableRegisterTable[line].size();
        AppendRecord(line, record);
    }
    return true;
}

// The line must already be covered by EnsureLineCapacity, as no range check is made here. Calls
// come in instruction order, so the records of a line are in program order, which
// GetLineProgramCounters relies on.
void CShaderDebuggerDXX_HLSLInstrumentation::AppendRecord(std::uint32_t line,
                                                          const CVariableRegisterMapping& record)
{
    m_VariableRegisterTable[line].push_back(record);
}

void CShaderDebuggerDXX_HLSLInstrumentation::EnsureLineCapacity(std::uint32_t line)
{
    if (line >= m_nMaxHLSLLines)
    {
        m_nMaxHLSLLines = line + g_nLineGrowth;
    }
    if (line >= m_VariableRegisterTable.size())
    {
        m_VariableRegisterTable.resize(m_nMaxHLSLLines);
    }
}

bool CShaderDebuggerDXX_HLSLInstrumentation::HasRecords(std::uint32_t line) const
{
    return line < m_VariableRegisterTable.size() && !m_VariableRegisterTable[line].empty();
}

// Searches downwards from `line` and records the hit in m_nFirstExecutableLine, the lower bound
// for the backward searches. The argument itself is changed only when it was 0, that is, when no
// function line was known.
bool CShaderDebuggerDXX_HLSLInstrumentation::FindFirstExecutableLine(std::uint32_t& line)
{
    for (std::uint32_t l = line; l < m_VariableRegisterTable.size(); ++l)
    {
        if (HasRecords(l))
        {
            m_nFirstExecutableLine = l;
            if (line == 0)
            {
                line = l;
            }
            return true;
        }
    }
    m_nFirstExecutableLine = 0;
    return false;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::FindEntryEndLine(std::uint32_t start)
{
    m_nEntryEndLine = start;
    bool bHaveScope = false;
    std::string strReference;
    for (std::uint32_t l = start; l < m_VariableRegisterTable.size(); ++l)
    {
        if (!HasRecords(l))
        {
            continue;
        }
        const std::string& strScope = m_VariableRegisterTable[l].front().GetScope();
        // The first non-empty scope at or after `start` becomes the reference. Later lines of
        // other scopes are passed over without ending the search, so a function's code may be
        // interrupted by another's.
        if (!bHaveScope)
        {
            bHaveScope = !strScope.empty();
            strReference = strScope;
        }
        else if (strScope == strReference)
        {
            m_nEntryEndLine = l + 1;
        }
    }
    // m_nLastLine covers the whole table and is inclusive, unlike m_nEntryEndLine. Testing before
    // the decrement lets the unsigned index reach 0 without wrapping.
    for (std::size_t l = m_VariableRegisterTable.size(); l-- > 0;)
    {
        if (HasRecords(static_cast<std::uint32_t>(l)))
        {
            m_nLastLine = static_cast<std::uint32_t>(l);
            return true;
        }
    }
    m_nLastLine = 0;
    return false;
}

} // namespace NEB_ShaderDebugger
