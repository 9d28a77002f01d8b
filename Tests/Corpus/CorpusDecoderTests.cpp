// Programs from real compilers: every instruction of every Direct3D 10/11 program and Direct3D 9 shader
// decodes and is written back token for token; where the compiler's own listing lies beside a container,
// the instructions, their mnemonics, their operand counts and the registers they name agree with it; and
// cut or mutated programs are refused without reading outside what they hold.
#include "../ShaderDebugger/DXX/DecodedProgram.h"
#include "DX10OpCodeTable.h"
#include "DX9Opcodes.h"
#include "ShaderDebuggerInstructionDX9.h"
#include "ShaderDebuggerInstructionDXX.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/KeyWords/DXXAsmKeyWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

namespace fs = std::filesystem;
using Tokens = std::vector<std::uint32_t>;

// Opcode numbers as GetOpCode returns them. The comparisons below single these out because their
// operands, or for custom data their meaning, can't be taken from the opcode table in the usual
// way.
constexpr std::uint32_t OP_CUSTOMDATA = 53;
constexpr std::uint32_t OP_LABEL = 44;
constexpr std::uint32_t OP_FCALL = 120;
constexpr std::uint32_t OP_DCL_INTERFACE = 146;
// Custom-data blocks share one opcode, so the class kept above the low 11 bits of the opcode token
// tells an immediate constant buffer from a message.
constexpr std::uint32_t CUSTOMDATA_CLASS_ICB = 3;
constexpr std::uint32_t CUSTOMDATA_CLASS_MESSAGE = 4;

// Gives a folder only if the variable is set and holds a subfolder of this kind. The tests skip on
// nullopt, so a machine without the corpus reports skipped tests, not failed ones.
std::optional<fs::path> CorpusFolder(const char* szKind)
{
    const char* szCorpus = std::getenv("SHADER_CORPUS");
    // The null test must come first: a path can't be built from a null pointer.
    if (szCorpus == nullptr || !fs::is_directory(fs::path(szCorpus) / szKind))
    {
        return std::nullopt;
    }
    return fs::path(szCorpus) / szKind;
}

// Looks at the folder itself, not at its subfolders, and compares the extension exactly, with its
// leading dot.
std::vector<fs::path> Files(const fs::path& folder, const char* szExtension)
{
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (entry.path().extension() == szExtension)
        {
            paths.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order. The mutation tests draw from one generator
    // across all files, so without a fixed order the same seed would give a file different
    // mutations from run to run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    // Binary mode keeps the bytes as stored on platforms that translate line ends. A file that
    // can't be opened gives an empty vector, not an error, so callers have to notice the
    // emptiness.
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Copies the bytes, so the source needs no 4-byte alignment. One to three bytes left over at the
// end are dropped: 10 bytes give 2 tokens.
Tokens ToTokens(const std::uint8_t* pBytes, std::size_t nBytes)
{
    Tokens tokens(nBytes / 4);
    std::memcpy(tokens.data(), pBytes, tokens.size() * 4);
    return tokens;
}

// The instruction tokens of a container's program: after the chunk header, the version and length tokens.
Tokens ProgramTokens(const std::vector<std::uint8_t>& container)
{
    const D3D10ShaderObject shaderObject(container.data(), container.size());
    const auto* pChunk = static_cast<const std::uint8_t*>(shaderObject.GetShaderCodeChunk());
    if (pChunk == nullptr)
    {
        return {};
    }
    // The chunk size counts the 8-byte chunk header as well, hence the same 8 is added to the
    // pointer and taken from the size.
    const Tokens chunk = ToTokens(pChunk + 8, shaderObject.GetShaderCodeChunkSize() - 8);
    if (chunk.size() < 2 || chunk[1] > chunk.size())
    {
        return {};
    }
    // The length token counts the version token and itself. A length of 10 therefore gives tokens
    // 2 to 9, eight in all, and anything in the chunk after the declared length is left out.
    return Tokens(chunk.begin() + 2, chunk.begin() + chunk[1]);
}

// Reads instructions until the stream is used up or one is refused. On a refusal bAllRead becomes
// false and the instructions read before it are still returned; an empty program counts as fully
// read, with no instructions.
std::vector<CShaderDebuggerInstructionDXX> DecodeProgram(const Tokens& tokens, bool& bAllRead)
{
    std::vector<CShaderDebuggerInstructionDXX> instructions;
    bAllRead = true;
    if (tokens.empty())
    {
        return instructions;
    }
    DXXInputTokenStream stream(nullptr, tokens.data(), tokens.size());
    CShaderDebuggerInstructionDXX instruction(nullptr);
    while (stream.GetTokensLeft() != 0)
    {
        if (!instruction.ReadInstruction(stream))
        {
            bAllRead = false;
            break;
        }
        // One object is reused for every read, so its state is copied out here. The listing test
        // passes the tokens as a temporary and uses the instructions afterwards, so a copy must
        // not depend on the token buffer.
        instructions.push_back(instruction);
    }
    return instructions;
}

Tokens Rewritten(const std::vector<CShaderDebuggerInstructionDXX>& instructions)
{
    DXXOutputTokenStream out(nullptr, 1024);
    for (const CShaderDebuggerInstructionDXX& instruction : instructions)
    {
        // An ASSERT can't be used in a function that returns a value. A refused write is recorded
        // as a failure and the loop goes on, after which the caller's comparison of the tokens
        // shows the difference too.
        EXPECT_TRUE(instruction.WriteInstruction(out));
    }
    return Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten());
}

// One instruction line of a compiler's listing: its mnemonic and its operand texts.
struct ListedInstruction
{
    std::string strMnemonic;
    std::vector<std::string> operands;
    std::string strLine;
};

// Splits at commas that stand outside brackets and string literals, so "r0.x, l(1.0, 2.0),
// cb0[1].x" gives three operands and the literal stays whole. Empty text gives no operands, which
// is what an instruction without operands needs.
std::vector<std::string> SplitOperands(const std::string& strText)
{
    std::vector<std::string> operands;
    std::string strOperand;
    int nDepth = 0;
    bool bInString = false;
    for (char c : strText)
    {
        // The string state is updated before the depth, so brackets within a message text don't
        // count and can't hide the commas that follow it.
        bInString = c == '"' ? !bInString : bInString;
        nDepth += (!bInString && (c == '(' || c == '[' || c == '{')) ? 1 : 0;
        nDepth -= (!bInString && (c == ')' || c == ']' || c == '}')) ? 1 : 0;
        if (c == ',' && nDepth == 0 && !bInString)
        {
            operands.push_back(strOperand);
            strOperand.clear();
            continue;
        }
        // Only leading spaces are dropped. Inner ones stay, so "linear v1.xy" remains one operand,
        // and CompareDeclaration relies on that space to find the register after the mode.
        if (c != ' ' || !strOperand.empty())
        {
            strOperand += c;
        }
    }
    while (!strOperand.empty() && strOperand.back() == ' ')
    {
        strOperand.pop_back();
    }
    if (!strOperand.empty())
    {
        operands.push_back(strOperand);
    }
    return operands;
}

// Takes the leading letters, digits and underscores as the mnemonic, skips what is attached to it,
// and splits the rest. "sample_indexable(texture2d)(float,float,float,float) r0.xyzw, v1.xyxx"
// gives the mnemonic "sample_indexable" and the two operands after the space.
ListedInstruction ParseListingLine(const std::string& strLine)
{
    ListedInstruction listed;
    listed.strLine = strLine;
    std::size_t nPos = 0;
    while (nPos < strLine.size() &&
           (std::isalnum(static_cast<unsigned char>(strLine[nPos])) || strLine[nPos] == '_'))
    {
        listed.strMnemonic += strLine[nPos++];
    }
    // Resource and return-type annotations follow the mnemonic in parentheses.
    while (nPos < strLine.size() && strLine[nPos] != ' ')
    {
        if (strLine[nPos] == '(')
        {
            int nDepth = 0;
            // A parenthesised group is skipped as a whole, because it may hold spaces, as in
            // "(structured_buffer, stride=16)", and the outer loop would take the first one for
            // the start of the operands. The bound on nPos ends the loop if the group is never
            // closed.
            do
            {
                nDepth += strLine[nPos] == '(' ? 1 : (strLine[nPos] == ')' ? -1 : 0);
                ++nPos;
            } while (nPos < strLine.size() && nDepth > 0);
            continue;
        }
        ++nPos;
    }
    // nPos stands on the space before the operands, or at the end of the line if there are none.
    listed.operands = SplitOperands(nPos < strLine.size() ? strLine.substr(nPos + 1) : std::string());
    return listed;
}

// The instruction lines between the profile line and the closing comment; the continuation lines of an
// immediate constant buffer begin with a brace.
std::vector<ListedInstruction> ReadListing(const fs::path& path)
{
    std::ifstream file(path);
    std::vector<ListedInstruction> listed;
    // Matches a bare profile such as "ps_5_0", allowing trailing white space so that a carriage
    // return does no harm. Lines before it, such as the leading comment block, are passed over; if
    // no line matches, the listing comes back empty.
    const std::regex profile("^(vs|ps|gs|hs|ds|cs)_[0-9]_[0-9]\\s*$");
    bool bInProgram = false;
    for (std::string strLine; std::getline(file, strLine);)
    {
        const std::size_t nFirst = strLine.find_first_not_of(" \t\r");
        const std::string strTrimmed = nFirst == std::string::npos ? "" : strLine.substr(nFirst);
        if (!bInProgram)
        {
            bInProgram = std::regex_match(strTrimmed, profile);
            continue;
        }
        if (strTrimmed.rfind("//", 0) == 0)
        {
            break;
        }
        // The first line of an immediate constant buffer starts with its mnemonic and is kept,
        // while its brace lines are dropped. The buffer thus counts as one entry, as its
        // custom-data block is one decoded instruction, and the two lists stay in step by index.
        if (strTrimmed.empty() || strTrimmed[0] == '{' || strTrimmed[0] == '}')
        {
            continue;
        }
        listed.push_back(ParseListingLine(strTrimmed));
    }
    return listed;
}

// Splits at any white space. Empty or blank text gives an empty vector, by which MnemonicMatches
// recognises a row without words.
std::vector<std::string> Words(const char* szText)
{
    std::istringstream in(szText);
    return std::vector<std::string>(std::istream_iterator<std::string>(in),
                                    std::istream_iterator<std::string>());
}

// A listing's word for an instruction, as the opcode table spells it: compilers add "_indexable" to
// instructions that read a resource of a declared kind and "_glc" to coherent views, and spell a few
// declarations otherwise. The two declarations whose table words are empty are named by the row's name.
std::string TableWord(const std::string& strListed)
{
    static const std::map<std::string, std::string> s_Spellings = {
        {"dcl_resource_texture2dmsarray", "dcl_resource_texture2darrayms"},
        {"dcl_maxout", "dcl_maxOutputVertexCount"},
        {"emitThenCut_stream", "emitthencut_stream"},
        {"dcl_gsinstances", "dcl_gs_instance_count"},
        {"dcl_indexableTemp", "dcl_indexable_temp"},
        {"abort", "reserved3"},
    };
    std::string strWord = strListed;
    // The order matters: with "_glc" removed first, "ld_structured_indexable_glc" loses both
    // endings and becomes "ld_structured". The spelling map is searched only afterwards, so its
    // keys are written without these endings.
    for (const std::string strSuffix : {"_glc", "_indexable"})
    {
        if (strWord.size() > strSuffix.size() &&
            strWord.compare(strWord.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
        {
            strWord.erase(strWord.size() - strSuffix.size());
        }
    }
    const auto it = s_Spellings.find(strWord);
    return it != s_Spellings.end() ? it->second : strWord;
}

// Whether the word is the name of a row whose table words are empty (the keyword lists have none for it).
bool IsWordlessRowName(const std::string& strWord)
{
    for (std::uint32_t opcode = 0; opcode < GetDX10OpCodeCount(); ++opcode)
    {
        const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
        if (pInfo->mnemonics[0] == '\0' && strWord == pInfo->name)
        {
            return true;
        }
    }
    return false;
}

// Accepts a listed mnemonic if it is any one of the words in the opcode's row, or the row's name
// if the row has no words. Custom data is decided by its class, since the one opcode stands for
// several listed mnemonics.
bool MnemonicMatches(const CShaderDebuggerInstructionDXX& instruction, const std::string& strListed)
{
    const std::string strMnemonic = TableWord(strListed);
    if (instruction.GetOpCode() == OP_CUSTOMDATA)
    {
        // The low 11 bits hold the opcode and the class lies above them. A token of 6197 is 3 *
        // 2048 + 53, so the shift gives class 3, the immediate constant buffer.
        const std::uint32_t dataClass = instruction.GetOpToken() >> 11;
        if (dataClass == CUSTOMDATA_CLASS_MESSAGE)
        {
            return strMnemonic == "printf" || strMnemonic == "errorf";
        }
        // Custom data of any other class matches no mnemonic, so it fails the test if a listing
        // line is paired with it.
        return dataClass == CUSTOMDATA_CLASS_ICB && strMnemonic == "dcl_immediateConstantBuffer";
    }
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(instruction.GetOpCode());
    if (pInfo == nullptr)
    {
        return false;
    }
    const std::vector<std::string> words = Words(pInfo->mnemonics);
    if (words.empty())
    {
        return strMnemonic == pInfo->name;
    }
    return std::find(words.begin(), words.end(), strMnemonic) != words.end();
}

// Sets one bit per component, x being bit 0: "xz" gives 1 + 4 = 5. Order and repeats are lost, so
// "xyxx" gives 3, just as "xy" does. No letters give 0, which the comparisons take as no mask to
// check.
RegisterMask MaskOfLetters(const std::string& strLetters)
{
    RegisterMask mask = 0;
    for (char c : strLetters)
    {
        const std::size_t nComponent = std::string("xyzw").find(c);
        mask = static_cast<RegisterMask>(mask | (nComponent == std::string::npos ? 0 : (1u << nComponent)));
    }
    return mask;
}

// The register that a listing operand names, for the forms whose meaning is plain: r, v, o, t, s and
// constant-buffer registers, the index-less outputs and thread ids, null and literals. Other forms (indexed
// inputs, shared memory, views, ...) give nothing.
std::optional<Register> ListedRegister(const std::string& strOperand)
{
    // The optional minus sign and bars let negated and absolute operands through, as a modifier
    // doesn't change which register is named. A bracketed index must be a plain number, so a
    // relative one such as "cb0[r1.x + 2]" doesn't match and is left uncompared.
    static const std::regex numbered("^-?\\|?(r|v|o|t|s|cb)([0-9]+)(\\[[0-9]+\\])?(\\.([xyzw]+))?\\|?$");
    static const std::regex named(
        "^-?\\|?(vThreadIDInGroupFlattened|vThreadIDInGroup|vThreadGroupID|vThreadID|"
        "oDepth|oMask)(\\.([xyzw]+))?\\|?$");
    std::smatch match;
    if (strOperand == "null")
    {
        return Register(RegisterID(RT_Null, 0, 0), 0);
    }
    if (strOperand.rfind("l(", 0) == 0 || strOperand.rfind("d(", 0) == 0)
    {
        // Literals share the null register ID and differ only by mask. Without a comma, "l(1.5)"
        // has one component and expects x; with at least one comma all four components are
        // expected.
        const bool bFour = std::count(strOperand.begin(), strOperand.end(), ',') >= 1;
        return Register(g_RegID_NULL, bFour ? COMP_All : COMP_x);
    }
    if (std::regex_match(strOperand, match, numbered))
    {
        const std::string strKind = match[1];
        const RegisterType type = strKind == "r"   ? RT_Temp
                                  : strKind == "v" ? RT_Input
                                  : strKind == "o" ? RT_Output
                                  : strKind == "t" ? RT_Resource
                                  : strKind == "s" ? RT_Sampler
                                                   : RT_Constant;
        const auto number = static_cast<std::uint32_t>(std::stoul(match[2]));
        // Only the first number goes into the register: "cb0[3].xy" becomes constant buffer 0 with
        // mask 3, and the 3 in brackets is not compared. A form without letters, such as "s0",
        // gets mask 0 and is compared by register alone.
        return Register(RegisterID(type, number, 0), MaskOfLetters(match[5]));
    }
    if (std::regex_match(strOperand, match, named))
    {
        const std::string strName = match[1];
        const RegisterType type = strName == "vThreadIDInGroupFlattened" ? RT_ThreadIDinGroupFlattened
                                  : strName == "vThreadIDInGroup"        ? RT_ThreadIDinGroup
                                  : strName == "vThreadGroupID"          ? RT_ThreadGroupID
                                  : strName == "vThreadID"               ? RT_ThreadID
                                  : strName == "oDepth"                  ? RT_OutputDepth
                                                                         : RT_OutputCoverageMask;
        // Unlike the numbered registers, a name without letters, such as "oDepth", expects x. Its
        // mask is therefore never 0 and is always compared.
        const RegisterMask mask = match[3].length() != 0 ? MaskOfLetters(match[3]) : RegisterMask{COMP_x};
        return Register(RegisterID(type, 0, 0), mask);
    }
    return std::nullopt;
}

// Compares the operands of one executable instruction with its listing line; counts the comparisons.
void CompareExecutableOperands(const CShaderDebuggerInstructionDXX& instruction,
                               const ListedInstruction& listed, std::size_t& nRegistersCompared)
{
    const std::uint32_t opcode = instruction.GetOpCode();
    // Calls, labels and interfaces name function bodies and tables, not registers.
    if (!instruction.IsInstruction() || opcode == OP_FCALL || opcode == OP_LABEL ||
        opcode == OP_DCL_INTERFACE)
    {
        return;
    }
    const std::uint32_t nDests = GetDX10OpCodeDestRegCount(opcode);
    const std::uint32_t nSources = GetDX10OpCodeSrcRegCount(opcode);
    // The listing has to show exactly the destinations and sources that the opcode table counts,
    // or the index arithmetic below would pair the wrong operands. A failed ASSERT leaves this
    // function only; the calling test goes on with its next line.
    ASSERT_EQ(listed.operands.size(), nDests + nSources) << listed.strLine;
    for (std::uint32_t i = 0; i < listed.operands.size(); ++i)
    {
        // An operand form that ListedRegister doesn't know is passed over without a failure and
        // isn't counted in the printed total.
        const std::optional<Register> expected = ListedRegister(listed.operands[i]);
        if (!expected.has_value())
        {
            continue;
        }
        Register decoded;
        // Listings put destinations before sources. With one destination and three sources,
        // operand 0 is the destination and operand 3 is source 2; with two destinations, operand 1
        // is read through GetDestRegister2.
        const bool bDecoded = i >= nDests ? instruction.GetSrcRegister(i - nDests, decoded)
                              : i == 0    ? instruction.GetDestRegister(decoded)
                                          : instruction.GetDestRegister2(decoded);
        EXPECT_TRUE(bDecoded) << listed.strLine << ": operand " << i;
        EXPECT_EQ(decoded.reg, expected->reg) << listed.strLine << ": operand " << i;
        // A source of four components in swizzle mode reads the swizzle's components; the listing names
        // them letter by letter.
        if (expected->mask != 0)
        {
            // The decoded mask is expected to be the set of components read, not their order: a
            // source listed as "v1.xyxx" must give mask 3.
            EXPECT_EQ(decoded.mask, expected->mask) << listed.strLine << ": operand " << i;
        }
        ++nRegistersCompared;
    }
}

// A declaration of a plain number names no register; an input or output declaration names the register its
// listing line ends its first operand with (after an interpolation mode, for instance).
void CompareDeclaration(const CShaderDebuggerInstructionDXX& instruction, const ListedInstruction& listed,
                        std::size_t& nRegistersCompared)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(instruction.GetOpCode());
    Register decoded;
    if (pInfo != nullptr && pInfo->hasNoOperand != 0)
    {
        // Both getters must report failure here, so that the number in such a declaration isn't
        // taken for a register.
        EXPECT_FALSE(instruction.GetDestRegister(decoded)) << listed.strLine;
        EXPECT_FALSE(instruction.GetDestRegister2(decoded)) << listed.strLine;
        return;
    }
    if ((!instruction.IsDCLInput() && !instruction.IsDCLOutput()) || listed.operands.empty())
    {
        return;
    }
    const std::string& strOperand = listed.operands[0];
    // Takes the text after the last space: "linear v1.xy" gives "v1.xy". Without a space rfind
    // returns npos, and adding 1 wraps it to 0, so the whole operand is used.
    const std::optional<Register> expected = ListedRegister(strOperand.substr(strOperand.rfind(' ') + 1));
    // Resource, sampler and constant-buffer registers are left out here, as are the forms that
    // ListedRegister gives nothing for.
    const bool bPlainKind = expected.has_value() && expected->reg.type != RT_Resource &&
                            expected->reg.type != RT_Sampler && expected->reg.type != RT_Constant;
    if (!bPlainKind)
    {
        return;
    }
    ASSERT_TRUE(instruction.GetDestRegister(decoded)) << listed.strLine;
    EXPECT_EQ(decoded.reg, expected->reg) << listed.strLine;
    if (expected->mask != 0)
    {
        EXPECT_EQ(decoded.mask, expected->mask) << listed.strLine;
    }
    ++nRegistersCompared;
}

// Picks the comparison by kind, declarations first. An instruction that is neither a declaration
// nor executable gets no operand check and is covered by the mnemonic check alone.
void CompareOperands(const CShaderDebuggerInstructionDXX& instruction, const ListedInstruction& listed,
                     std::size_t& nRegistersCompared)
{
    const std::uint32_t opcode = instruction.GetOpCode();
    if (instruction.IsDCL())
    {
        CompareDeclaration(instruction, listed, nRegistersCompared);
        return;
    }
    // Calls, labels and interfaces name function bodies and tables, not registers.
    if (instruction.IsInstruction() && opcode != OP_FCALL && opcode != OP_LABEL && opcode != OP_DCL_INTERFACE)
    {
        CompareExecutableOperands(instruction, listed, nRegistersCompared);
    }
}

// A small deterministic generator, so that a failing mutation can be replayed.
struct XorShift
{
    // Must start from a value other than zero: the shifts and exclusive ors turn zero into zero
    // again, and every draw would then be the same. From any other start the state never becomes
    // zero.
    std::uint32_t nState;
    std::uint32_t Next()
    {
        nState ^= nState << 13;
        nState ^= nState >> 17;
        nState ^= nState << 5;
        return nState;
    }
};

} // namespace

TEST(CorpusDecoder, EveryProgramDecodesAndIsWrittenBackTokenForToken)
{
    const std::optional<fs::path> folder = CorpusFolder("d3d10");
    if (!folder.has_value())
    {
        GTEST_SKIP() << "SHADER_CORPUS is not set";
    }
    std::size_t nPrograms = 0;
    std::size_t nInstructions = 0;
    for (const fs::path& path : Files(*folder, ".bin"))
    {
        const Tokens tokens = ProgramTokens(ReadBytes(path));
        if (tokens.empty())
        {
            // Containers without a usable code chunk are skipped and not counted. The check on
            // nPrograms after the loop keeps the test from passing when every file was skipped.
            continue;
        }
        bool bAllRead = false;
        const std::vector<CShaderDebuggerInstructionDXX> instructions = DecodeProgram(tokens, bAllRead);
        EXPECT_TRUE(bAllRead) << path.filename();
        // Compares the whole program at once. If decoding stopped early, the rewritten tokens are
        // too few, so this check fails along with the one before it.
        EXPECT_EQ(Rewritten(instructions), tokens) << path.filename();
        ++nPrograms;
        nInstructions += instructions.size();
    }
    EXPECT_GT(nPrograms, 0u);
    std::cout << "[ corpus   ] " << nPrograms << " programs, " << nInstructions << " instructions\n";
}

TEST(CorpusDecoder, InstructionsAgreeWithTheCompilersListings)
{
    const std::optional<fs::path> folder = CorpusFolder("d3d10");
    if (!folder.has_value())
    {
        GTEST_SKIP() << "SHADER_CORPUS is not set";
    }
    std::size_t nListings = 0;
    std::size_t nCompared = 0;
    std::size_t nRegistersCompared = 0;
    for (const fs::path& listingPath : Files(*folder, ".asm"))
    {
        // A listing and its container share a name and differ only in extension. If the container
        // can't be read, decoding gives no instructions and still reports success, and it is the
        // comparison of the counts that then fails.
        fs::path binaryPath = listingPath;
        binaryPath.replace_extension(".bin");
        bool bAllRead = false;
        const std::vector<CShaderDebuggerInstructionDXX> instructions =
            DecodeProgram(ProgramTokens(ReadBytes(binaryPath)), bAllRead);
        const std::vector<ListedInstruction> listed = ReadListing(listingPath);
        ASSERT_TRUE(bAllRead) << binaryPath.filename();
        // Has to be an ASSERT, because the loop below indexes the instructions by the listing's
        // length. It also ends the whole test, so listings later in the order are not looked at.
        ASSERT_EQ(instructions.size(), listed.size()) << listingPath.filename();
        for (std::size_t i = 0; i < listed.size(); ++i)
        {
            EXPECT_TRUE(MnemonicMatches(instructions[i], listed[i].strMnemonic))
                << listingPath.filename() << ": " << listed[i].strLine << " decoded as "
                << GetDX10OpCodeName(instructions[i].GetOpCode());
            CompareOperands(instructions[i], listed[i], nRegistersCompared);
        }
        ++nListings;
        nCompared += listed.size();
    }
    EXPECT_GT(nListings, 0u);
    std::cout << "[ corpus   ] " << nListings << " listings, " << nCompared << " instructions, "
              << nRegistersCompared << " registers compared\n";
}

// A front end colours a listing with the assembly words of the shader's stage: every mnemonic that the
// compiler wrote is among them, in the table's spelling (messages excepted, which are text, and the rows that
// have no words).
TEST(CorpusDecoder, ListedMnemonicsAreKeywordsOfTheShadersStage)
{
    const std::optional<fs::path> folder = CorpusFolder("d3d10");
    if (!folder.has_value())
    {
        GTEST_SKIP() << "SHADER_CORPUS is not set";
    }
    std::size_t nChecked = 0;
    for (const fs::path& listingPath : Files(*folder, ".asm"))
    {
        fs::path binaryPath = listingPath;
        binaryPath.replace_extension(".bin");
        const std::vector<std::uint8_t> container = ReadBytes(binaryPath);
        const D3D10ShaderObject shaderObject(container.data(), container.size());
        ShaderUtils::KeyWordsList keyWords;
        ASSERT_TRUE(ShaderUtils::GetDXXAsmKeyWords(keyWords, shaderObject));
        std::vector<std::string> operationWords;
        for (const ShaderUtils::KeyWords& entry : keyWords)
        {
            // Register words are left out, so a mnemonic can't pass merely because a register
            // keyword is spelled the same way.
            if (entry.type != ShaderUtils::KW_Reg)
            {
                const std::vector<std::string> words = Words(entry.strKeywords.c_str());
                operationWords.insert(operationWords.end(), words.begin(), words.end());
            }
        }
        for (const ListedInstruction& listed : ReadListing(listingPath))
        {
            const std::string strWord = TableWord(listed.strMnemonic);
            if (listed.strMnemonic == "printf" || listed.strMnemonic == "errorf" ||
                IsWordlessRowName(strWord))
            {
                continue;
            }
            EXPECT_NE(std::find(operationWords.begin(), operationWords.end(), strWord), operationWords.end())
                << listingPath.filename() << ": " << listed.strLine;
            ++nChecked;
        }
    }
    // Without this the test would also pass if the folder held no listings or each line was
    // exempt.
    EXPECT_GT(nChecked, 0u);
}

TEST(CorpusDecoder, CutAndMutatedProgramsAreRefusedSafely)
{
    const std::optional<fs::path> folder = CorpusFolder("d3d10");
    if (!folder.has_value())
    {
        GTEST_SKIP() << "SHADER_CORPUS is not set";
    }
    // A fixed seed, with one generator running through all files. A file's mutations therefore
    // depend on the files sorted before it, and replaying a failure needs the same corpus.
    XorShift random{0x9E3779B9u};
    for (const fs::path& path : Files(*folder, ".bin"))
    {
        const Tokens tokens = ProgramTokens(ReadBytes(path));
        // An empty program must not enter either loop, since its size is the divisor of the
        // remainders taken below.
        for (int nCut = 0; nCut < 16 && !tokens.empty(); ++nCut)
        {
            // The length is 0 to size - 1, so at least one token is always missing. The cut is a
            // vector of its own, which lets a memory checker notice a read past its last token.
            const Tokens cut(tokens.begin(),
                             tokens.begin() + static_cast<std::ptrdiff_t>(random.Next() % tokens.size()));
            // No result is checked, since a cut at an instruction boundary may still decode. The
            // test passes if the decoder comes back without crashing or failing a check of its
            // own.
            DecodedProgram::DecodeEveryInstruction(cut);
        }
        for (int nMutation = 0; nMutation < 48 && !tokens.empty(); ++nMutation)
        {
            Tokens mutated = tokens;
            for (int nFlip = 0; nFlip < 4; ++nFlip)
            {
                // Positions are drawn independently, so the four changes may fall on the same
                // token. Changes 0 and 2 flip a single bit, which leaves a token close to valid;
                // changes 1 and 3 replace it entirely.
                const std::uint32_t nAt = random.Next() % mutated.size();
                mutated[nAt] =
                    (nFlip % 2 == 0) ? (mutated[nAt] ^ (1u << (random.Next() % 32))) : random.Next();
            }
            DecodedProgram::DecodeEveryInstruction(mutated);
        }
    }
}

TEST(CorpusDecoder, EveryDirect3D9ShaderDecodesAndIsWrittenBackTokenForToken)
{
    const std::optional<fs::path> folder = CorpusFolder("d3d9");
    if (!folder.has_value())
    {
        GTEST_SKIP() << "SHADER_CORPUS is not set";
    }
    std::size_t nShaders = 0;
    std::size_t nInstructions = 0;
    XorShift random{12345u};
    for (const fs::path& path : Files(*folder, ".bin"))
    {
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        // These files have no container: the whole file is the token stream, so the first and the
        // last token take part in the comparison too.
        const Tokens tokens = ToTokens(bytes.data(), bytes.size());
        // Ends the test on an unreadable or empty file, before the size is used as a divisor
        // further down.
        ASSERT_FALSE(tokens.empty()) << path.filename();
        DX9InputTokenStream stream(nullptr, tokens.data(), tokens.size());
        DX9OutputTokenStream out(nullptr, 1024);
        CShaderDebuggerInstructionDX9 instruction(nullptr);
        bool bEnded = false;
        while (!bEnded && instruction.ReadInstruction(stream))
        {
            EXPECT_TRUE(instruction.WriteInstruction(out));
            // Noted after the write, so that the end token is written back as well. If the loop
            // stops with bEnded still false, an instruction was refused.
            bEnded = instruction.GetOpcode() == DX9_OP_END;
            ++nInstructions;
        }
        EXPECT_TRUE(bEnded) << path.filename();
        // The end token must be the last one in the file; tokens after it would otherwise go
        // unread without notice.
        EXPECT_EQ(stream.GetTokensLeft(), 0u) << path.filename();
        EXPECT_EQ(Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten()), tokens)
            << path.filename();
        ++nShaders;

        for (int nMutation = 0; nMutation < 64; ++nMutation)
        {
            // The length is 1 to size, so there is always a token to change and the next remainder
            // has a divisor above zero. The full length can occur, which tests a flipped bit
            // without a cut.
            Tokens mutated(tokens.begin(),
                           tokens.begin() + 1 + static_cast<std::ptrdiff_t>(random.Next() % tokens.size()));
            // Since C++17 the right side of an assignment is evaluated first, so the bit is drawn
            // before the position and the sequence is the same with every compiler.
            mutated[random.Next() % mutated.size()] ^= 1u << (random.Next() % 32);
            DX9InputTokenStream mutatedStream(nullptr, mutated.data(), mutated.size());
            std::size_t nReads = 0;
            while (instruction.ReadInstruction(mutatedStream))
            {
                // A successful read must use up at least one token, so there can't be more reads
                // than tokens. If the reader ever stood still, this ends the test where the loop
                // would otherwise run forever.
                ASSERT_LE(++nReads, mutated.size());
                Register reg;
                instruction.GetDestRegister(reg);
                // Goes one past the last source on purpose, so the getters are also called with an
                // index the instruction doesn't have. Their results are ignored; what counts is
                // that they return without reading outside the instruction.
                for (std::uint32_t i = 0; i < instruction.GetNumSrcParams() + 1; ++i)
                {
                    std::uint32_t dwToken = 0;
                    instruction.GetSrcRegister(i, reg);
                    instruction.GetSrcParam(i, dwToken);
                }
            }
        }
    }
    EXPECT_GT(nShaders, 0u);
    std::cout << "[ corpus   ] " << nShaders << " Direct3D 9 shaders, " << nInstructions << " instructions\n";
}
