/*
 * Turns a debug-information chunk into indented text. DumpShaderDebugInfo opens a
 * ShaderDebugInfoView on the bytes after the chunk header, and a DebugInfoDumper walks that view
 * section by section, collecting lines in a string of its own. The string reaches the caller once
 * every section has succeeded, so a failure part-way leaves the caller's text as it was. The
 * Describe functions resolve references between tables and are lenient: a bad index gives an empty
 * description, whereas an unreadable name or list in the sections themselves ends the dump.
 */
#include "ShaderUtils/DX10/ShaderDebugInfoDump.h"

#include "ShaderUtils/DX10/ShaderDebugInfoNames.h"

#include "DX10OpCodeTable.h"

#include <boost/format.hpp>

namespace ShaderUtils
{
namespace
{

// The tag and the size word, four bytes each, that stand before the chunk's data.
constexpr std::uint32_t g_nChunkHeaderBytes = 8;
// Keeps the low 11 bits, the index into the opcode name table: 0x05000036 becomes 0x036.
constexpr std::uint32_t g_nOpcodeMask = 0x7FF;
// Marks a field as not set: an output component that holds no variable, or an input variable
// without a bank, register or component.
constexpr std::uint32_t g_nAllBits = 0xFFFFFFFFu;

// Variable types whose records carry a register and component: the texture arrays.
bool HasRegister(std::uint32_t nType)
{
    return nType == 28 || nType == 29 || nType == 33 || nType == 34;
}

const char* TrueFalse(std::uint32_t nFlag)
{
    return nFlag != 0 ? "TRUE" : "FALSE";
}

// Writes the dump into a text of its own; any text or list that does not fit in the chunk stops it.
class DebugInfoDumper
{
public:
    // Keeps references instead of copies, so the view must outlive the dumper and must have been
    // opened before Dump runs.
    explicit DebugInfoDumper(const ShaderDebugInfoView& info) : m_Info(info), m_Header(info.Header()) {}

    // The order of the calls is the order of the sections in the text. The first section that
    // fails stops the rest, and the lines written up to then stay in m_strText, so Text() is a
    // complete dump only after true.
    bool Dump()
    {
        return DumpHeader() && DumpFiles() && DumpInstructions() && DumpVariables() && DumpInputVariables() &&
               DumpTokens() && DumpScopes() && DumpScopeVariables();
    }

    const std::string& Text() const { return m_strText; }

private:
    // Formats one piece of text and appends it; the fold feeds the arguments to boost::format from
    // left to right. The argument's type decides how a number prints, not the letter in the
    // directive: an unsigned 0xFFFFFFFF under %i gives 4294967295, not -1. By default
    // boost::format throws when the number of arguments does not match the directives, so change
    // both together. Texts from the chunk must be passed as arguments, where a percent sign in
    // them has no meaning.
    template <typename... Args>
    void Line(const char* szFormat, const Args&... args)
    {
        boost::format line(szFormat);
        (static_cast<void>(line % args), ...);
        m_strText += line.str();
    }

    bool DumpHeader()
    {
        std::string strCreator, strEntry, strTarget;
        // Read before the first line is written, because an unreadable text fails the whole dump.
        if (!m_Info.ReadCString(m_Header.Creator, strCreator) ||
            !m_Info.ReadCString(m_Header.EntrypointName, strEntry) ||
            !m_Info.ReadCString(m_Header.ShaderTarget, strTarget))
        {
            return false;
        }
        Line("ShaderDebugInfo\n");
        Line("Size = %i\n", m_Header.Size);
        Line("Creator = \"%s\"\n", strCreator);
        Line("EntrypointName = \"%s\"\n", strEntry);
        Line("ShaderTarget = \"%s\"\n", strTarget);
        Line("CompileFlags = %08x\n", m_Header.CompileFlags);
        return true;
    }

    bool DumpFiles()
    {
        Line("Files = %i\n", m_Header.Files);
        for (std::uint32_t f = 0; f < m_Header.Files; ++f)
        {
            D3D10_SHADER_DEBUG_FILE_INFO file{};
            std::string strName;
            // FileNameLen serves here as a flag: zero means no name, and the offset is then not
            // looked at. Otherwise the name is read up to its terminator.
            if (!m_Info.ReadFile(f, file) ||
                (file.FileNameLen != 0 && !m_Info.ReadCString(file.FileName, strName)))
            {
                return false;
            }
            Line("\tFile %i\n", f);
            if (file.FileNameLen != 0)
            {
                Line("\t\tFileName = \"%s\"\n", strName);
            }
            else
            {
                Line("\t\tFileName = NULL\n");
            }
            Line("\t\tFileLen = %i\n", file.FileLen);
        }
        return true;
    }

    void DumpOutputVariable(std::uint32_t c, const D3D10_SHADER_DEBUG_OUTPUTVAR& var)
    {
        // No variable is written to this component, so there is nothing to look up and the bare
        // number is printed.
        if (var.Var == g_nAllBits)
        {
            Line("\t\t\t\t\tVar %i = %i\n", c, var.Var);
            return;
        }
        std::string strVariable;
        // An index outside the variable table does not stop the dump: the description stays empty,
        // and the failed read below then leaves out the range.
        DescribeVariable(m_Info, var.Var, strVariable);
        Line("\t\t\t\t\tVar %i = %i - %s\n", c, var.Var, strVariable);
        D3D10_SHADER_DEBUG_VAR_INFO variable{};
        if (!m_Info.ReadVariable(var.Var, variable))
        {
            return;
        }
        // The record holds a separate minimum and maximum for unsigned, signed and float values;
        // the variable's type picks the pair that is printed. Other types get no range line.
        switch (variable.Type)
        {
        case 19:
            Line("\t\t\t\t\t\tUint Range = %u - %u\n", var.uValueMin, var.uValueMax);
            break;
        case 2:
            Line("\t\t\t\t\t\tInt Range = %i - %i\n", var.iValueMin, var.iValueMax);
            break;
        case 3:
            Line("\t\t\t\t\t\tFloat Range = %f - %f\n\t\t\t\t\t\tbNaNPossible = %s, bInfPossible = %s\n",
                 var.fValueMin, var.fValueMax, TrueFalse(var.bNaNPossible), TrueFalse(var.bInfPossible));
            break;
        default:
            break;
        }
    }

    void DumpOutput(std::uint32_t k, const D3D10_SHADER_DEBUG_OUTPUTREG_INFO& output)
    {
        Line("\t\t\tOutput %i\n", k);
        Line("\t\t\t\tOutputRegisterSet = %s\n", GetDebugRegisterSetName(output.OutputRegisterSet));
        Line("\t\t\t\tOutputReg = %i\n", output.OutputReg);
        Line("\t\t\t\tTempArrayReg = %i\n", output.TempArrayReg);
        Line("\t\t\t\tOutputComponents = {%i, %i, %i, %i}\n", output.OutputComponents[0],
             output.OutputComponents[1], output.OutputComponents[2], output.OutputComponents[3]);
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            DumpOutputVariable(c, output.OutputVars[c]);
        }
        Line("\t\t\t\tIndexReg = %i\n", output.IndexReg);
        Line("\t\t\t\tIndexComp = %i\n", output.IndexComp);
    }

    bool DumpInstructions()
    {
        Line("Instructions = %i\n", m_Header.Instructions);
        // Lists that lie over each other could make a text many times the chunk's size; together they may
        // list no more values than the store holds.
        std::uint64_t nListed = 0;
        for (std::uint32_t n = 0; n < m_Header.Instructions; ++n)
        {
            D3D10_SHADER_DEBUG_INST_INFO instruction{};
            std::vector<std::uint32_t> scopes, accessed;
            // The order matters: the two lists are located by offsets and counts from the record,
            // so it must be read first. ReadValues checks each list against the value store before
            // it makes room for it.
            if (!m_Info.ReadInstruction(n, instruction) ||
                !m_Info.ReadValues(instruction.ScopeInfo, instruction.Scopes, scopes) ||
                !m_Info.ReadValues(instruction.AccessedVarsInfo, instruction.AccessedVars, accessed))
            {
                return false;
            }
            nListed += scopes.size() + accessed.size();
            // With a store of 10 words, three instructions that each list the same 4 words reach
            // 4, 8 and then 12, and the third one fails the dump although its own lists fit. The
            // check comes before the instruction's lines are written.
            if (nListed > m_Info.ValueStoreWords())
            {
                return false;
            }
            Line("\tInstruction %i\n", n);
            Line("\t\tId = %i\n", instruction.Id);
            Line("\t\tOp = %s\n", NEB_ShaderDebugger::GetDX10OpCodeName(instruction.Opcode & g_nOpcodeMask));
            Line("\t\tuOutputs = %i\n", instruction.uOutputs);
            // The record has room for two outputs; a larger count describes nothing more.
            for (std::uint32_t k = 0;
                 k < instruction.uOutputs && k < D3D10_SHADER_DEBUG_INST_INFO::g_nMaxOutputs; ++k)
            {
                DumpOutput(k, instruction.pOutputs[k]);
            }
            // One string serves for the token, the scopes and the accessed variables; the Describe
            // functions clear it first, so a failed lookup cannot show the text of the entry
            // before.
            std::string strText;
            DescribeToken(m_Info, instruction.TokenId, strText);
            Line("\t\tToken = %s\n", strText);
            Line("\t\tuNestingLevel = %i\n", instruction.NestingLevel);
            Line("\t\tScopes = %i\n", instruction.Scopes);
            // The loops run over the lists that were read, whose sizes equal the counts printed
            // above them. A listed index outside its table still gets its line, with nothing after
            // the dash.
            for (std::uint32_t s = 0; s < scopes.size(); ++s)
            {
                DescribeScope(m_Info, scopes[s], strText);
                Line("\t\t\tScope %i = %i - %s\n", s, scopes[s], strText);
            }
            Line("\t\tAccessedVars = %i\n", instruction.AccessedVars);
            for (std::uint32_t a = 0; a < accessed.size(); ++a)
            {
                DescribeScopeVariable(m_Info, accessed[a], strText);
                Line("\t\t\tAccessedVars %i = %i - %s\n", a, accessed[a], strText);
            }
        }
        return true;
    }

    bool DumpVariables()
    {
        Line("Variables = %i\n", m_Header.Variables);
        for (std::uint32_t v = 0; v < m_Header.Variables; ++v)
        {
            D3D10_SHADER_DEBUG_VAR_INFO variable{};
            // The result can be ignored: v is below the count, and Open has already checked that
            // the whole table lies in the chunk.
            m_Info.ReadVariable(v, variable);
            std::string strToken;
            DescribeToken(m_Info, variable.TokenId, strToken);
            Line("\tVariable %i\n", v);
            Line("\t\tToken = %s\n", strToken);
            Line("\t\tType = %s\n", GetVariableTypeName(variable.Type));
            // For other types the two fields are left out instead of being printed with values
            // that mean nothing.
            if (HasRegister(variable.Type))
            {
                Line("\t\tRegister = %i\n", variable.Register);
                Line("\t\tComponent = %i\n", variable.Component);
            }
            Line("\t\tScopeVar = %i\n", variable.ScopeVar);
            Line("\t\tScopeVarOffset = %i\n", variable.ScopeVarOffset);
        }
        return true;
    }

    bool DumpInputVariables()
    {
        Line("InputVariables = %i\n", m_Header.InputVariables);
        for (std::uint32_t v = 0; v < m_Header.InputVariables; ++v)
        {
            D3D10_SHADER_DEBUG_INPUT_INFO input{};
            m_Info.ReadInputVariable(v, input);
            std::string strToken;
            D3D10_SHADER_DEBUG_VAR_INFO variable{};
            // input.Var comes from the chunk and may lie outside the variable table. The name then
            // stays empty, and the other fields are still printed.
            if (m_Info.ReadVariable(input.Var, variable))
            {
                DescribeToken(m_Info, variable.TokenId, strToken);
            }
            Line("\tInputVariable %i\n", v);
            Line("\t\tVar = %s\n", strToken);
            Line("\t\tInitialRegisterSet = %s\n", GetDebugRegisterSetName(input.InitialRegisterSet));
            // The three location fields are independent: each one is left out on its own when it
            // is not set, so an input may show a register without a bank.
            if (input.InitialBank != g_nAllBits)
            {
                Line("\t\tInitialBank = %i\n", input.InitialBank);
            }
            if (input.InitialRegister != g_nAllBits)
            {
                Line("\t\tInitialRegister = %i\n", input.InitialRegister);
            }
            if (input.InitialComponent != g_nAllBits)
            {
                Line("\t\tInitialComponent = %i\n", input.InitialComponent);
            }
            // The value is meaningful only when the input starts as a literal; for other register
            // sets the field is skipped.
            if (input.InitialRegisterSet == g_nDebugRegisterSetLiteral)
            {
                Line("\t\tInitialValue = %i\n", input.InitialValue);
            }
        }
        return true;
    }

    bool DumpTokens()
    {
        Line("Tokens = %i\n", m_Header.Tokens);
        for (std::uint32_t t = 0; t < m_Header.Tokens; ++t)
        {
            D3D10_SHADER_DEBUG_TOKEN_INFO token{};
            std::string strText;
            // Stricter than DescribeToken: here a token whose text lies outside the string store
            // ends the dump, while a reference to that token elsewhere merely prints empty.
            if (!m_Info.ReadToken(t, token) || !m_Info.ReadString(token.TokenId, token.TokenLength, strText))
            {
                return false;
            }
            Line("\tToken %i\n", t);
            Line("\t\tFile = %i\n", token.File);
            Line("\t\tLine = %i\n", token.Line);
            Line("\t\tColumn = %i\n", token.Column);
            Line("\t\tTokenLength = %i\n", token.TokenLength);
            // A token of length zero has no text in the store, and ReadString accepts it whatever
            // its TokenId is.
            Line("\t\tTokenId = %s\n", token.TokenLength != 0 ? strText : std::string("NULL"));
        }
        return true;
    }

    bool DumpScopes()
    {
        Line("Scopes = %i\n", m_Header.Scopes);
        for (std::uint32_t s = 0; s < m_Header.Scopes; ++s)
        {
            D3D10_SHADER_DEBUG_SCOPE_INFO scope{};
            std::string strName;
            // A scope without a name passes, since a length of zero reads as an empty text. A name
            // that does not fit in the string store ends the dump.
            if (!m_Info.ReadScope(s, scope) || !m_Info.ReadString(scope.Name, scope.uNameLen, strName))
            {
                return false;
            }
            Line("\tScope %i\n", s);
            Line("\t\tScopeType = %s\n", GetDebugScopeTypeName(scope.ScopeType));
            Line("\t\tuName = %s\n", strName);
            Line("\t\tuVariables = %i\n", scope.uVariables);
            // Printed as the raw number from the record; the data it refers to is not followed.
            Line("\t\tuVariableData = %i\n", scope.VariableData);
        }
        return true;
    }

    bool DumpScopeVariables()
    {
        Line("ScopeVariables = %i\n", m_Header.ScopeVariables);
        for (std::uint32_t s = 0; s < m_Header.ScopeVariables; ++s)
        {
            D3D10_SHADER_DEBUG_SCOPEVAR_INFO variable{};
            m_Info.ReadScopeVariable(s, variable);
            std::string strText;
            DescribeToken(m_Info, variable.TokenId, strText);
            Line("\tScopeVariable %i\n", s);
            Line("\t\tToken = %s\n", strText);
            Line("\t\tVarType = %s\n", GetDebugVarTypeName(variable.VarType));
            Line("\t\tClass = %s\n", GetDebugClassName(variable.Class));
            Line("\t\tRows = %i\n", variable.Rows);
            Line("\t\tColumns = %i\n", variable.Columns);
            Line("\t\tStructMemberScope = %i\n", variable.StructMemberScope);
            if (variable.uArrayIndices != 0)
            {
                Line("\t\tuArrayIndices = %i\n", variable.uArrayIndices);
                Line("\t\tArrayElements = NOT DONE\n");
                Line("\t\tArrayStrides = NOT DONE\n");
            }
            Line("\t\tuVariables = %i\n", variable.uVariables);
            // Without variables uFirstVariable refers to nothing, so it is not resolved. With 4
            // variables from index 12 on, only variable 12 is described; the count above tells how
            // far the run goes.
            if (variable.uVariables != 0)
            {
                DescribeVariable(m_Info, variable.uFirstVariable, strText);
                Line("\t\tuFirstVariable = %i\n", variable.uFirstVariable);
                Line("\t\tVariables = %s\n", strText);
            }
        }
        return true;
    }

    const ShaderDebugInfoView& m_Info;
    const D3D10_SHADER_DEBUG_INFO& m_Header;
    std::string m_strText;
};

} // namespace

void DescribeToken(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out)
{
    out.clear();
    D3D10_SHADER_DEBUG_TOKEN_INFO token{};
    if (!info.ReadToken(nIndex, token))
    {
        return;
    }
    std::string strName;
    if (token.TokenLength == 0)
    {
        strName = (boost::format("Token %i") % token.TokenId).str();
    }
    else if (!info.ReadString(token.TokenId, token.TokenLength, strName))
    {
        return;
    }
    std::string strFile;
    D3D10_SHADER_DEBUG_FILE_INFO file{};
    // An unknown file index or a file without a name is tolerated and prints as "". A name that
    // should be there but cannot be read empties the whole description.
    if (info.ReadFile(token.File, file) && file.FileNameLen != 0 &&
        !info.ReadString(file.FileName, file.FileNameLen, strFile))
    {
        return;
    }
    out = (boost::format("%s (\"%s\", Line %i, Column%i)") % strName % strFile % token.Line % token.Column)
              .str();
}

// Goes through two tables: the variable gives the token, the token gives name and position, and
// the type is added in brackets. When the token cannot be described, the type still appears, after
// an empty name.
void DescribeVariable(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out)
{
    out.clear();
    D3D10_SHADER_DEBUG_VAR_INFO variable{};
    if (!info.ReadVariable(nIndex, variable))
    {
        return;
    }
    std::string strToken;
    DescribeToken(info, variable.TokenId, strToken);
    out = (boost::format("%s (%s)") % strToken % GetVariableTypeName(variable.Type)).str();
}

void DescribeScopeVariable(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out)
{
    out.clear();
    D3D10_SHADER_DEBUG_SCOPEVAR_INFO variable{};
    if (!info.ReadScopeVariable(nIndex, variable))
    {
        return;
    }
    std::string strToken;
    DescribeToken(info, variable.TokenId, strToken);
    out = (boost::format("%s (%s, %s)") % strToken % GetDebugVarTypeName(variable.VarType) %
           GetDebugClassName(variable.Class))
              .str();
}

// An unreadable name counts like a bad index here: the description stays empty, even though type
// and variable count are known.
void DescribeScope(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out)
{
    out.clear();
    D3D10_SHADER_DEBUG_SCOPE_INFO scope{};
    std::string strName;
    if (!info.ReadScope(nIndex, scope) || !info.ReadString(scope.Name, scope.uNameLen, strName))
    {
        return;
    }
    out = (boost::format("%s (%s, %i Variables)") % strName % GetDebugScopeTypeName(scope.ScopeType) %
           scope.uVariables)
              .str();
}

bool DumpShaderDebugInfo(const void* pChunk, std::string& text)
{
    if (pChunk == nullptr)
    {
        return false;
    }
    const std::uint8_t* p = static_cast<const std::uint8_t*>(pChunk);
    // The size word at byte 4 counts the data without the header: with a value of 200 the view
    // covers bytes 8 to 207. This is the one length known here, hence the caller's duty to supply
    // that many bytes.
    const ByteView data(p + g_nChunkHeaderBytes, ByteView::LoadU32(p + 4));
    ShaderDebugInfoView info;
    // Must succeed before the dumper runs, because the sections rely on tables already checked
    // against the chunk.
    if (!info.Open(data))
    {
        return false;
    }
    DebugInfoDumper dumper(info);
    if (!dumper.Dump())
    {
        return false;
    }
    // Appended in one step after success, behind whatever the caller already had in `text`.
    text += dumper.Text();
    return true;
}

} // namespace ShaderUtils
