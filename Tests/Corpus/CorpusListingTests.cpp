// Real containers against the compiler's own listings of them: program declarations, statistics, bindings,
// signatures and constant-buffer variables as the container reads them, and as the listing's tables print
// them.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "ContainerCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace ContainerCorpus;

// The statistics' temporary-register count against the program's declarations: the one declaration's count,
// or, for a hull program whose phases each declare a file of their own, a count that covers the largest
// phase and does not exceed all phases together (compilers count the phases' files in either way).
void ExpectStatisticsCountTheTemps(const std::vector<std::uint32_t>& phaseTemps, std::uint32_t nStatistics,
                                   const std::string& strName)
{
    if (phaseTemps.size() <= 1)
    {
        EXPECT_EQ(phaseTemps.empty() ? 0u : phaseTemps[0], nStatistics)
            << strName << ": the statistics' temporary registers";
        return;
    }
    const std::uint32_t nLargest = *std::max_element(phaseTemps.begin(), phaseTemps.end());
    std::uint32_t nAll = 0;
    for (const std::uint32_t n : phaseTemps)
    {
        nAll += n;
    }
    EXPECT_LE(nLargest, nStatistics) << strName << ": the statistics' temporary registers";
    EXPECT_LE(nStatistics, nAll) << strName << ": the statistics' temporary registers";
}

// The declarations the container reads from a program, against the compiler's own listing of it: thread
// group, views, shared memory and indexable temporaries.
TEST(CorpusListing, ProgramDeclarationsAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    const std::regex threadGroup(R"(dcl_thread_group (\d+), (\d+), (\d+))");
    // A typed view names its element types between the mnemonic and the register.
    const std::regex view(R"(dcl_uav_\w+ (?:\([^)]*\) )?u(\d+))");
    const std::regex shared(R"(dcl_tgsm_(raw|structured) g(\d+), (\d+)(, (\d+))?)");
    const std::regex temps(R"(dcl_temps (\d+))");
    const std::regex indexable(R"(dcl_indexableTemp x(\d+)\[(\d+)\], (\d+))");
    int nListings = 0;
    for (const Container& c : Corpus())
    {
        const std::vector<std::string> lines = ListingLines(c);
        if (lines.empty())
        {
            continue;
        }
        ++nListings;
        std::vector<std::uint32_t> group = {0, 0, 0};
        std::set<std::uint32_t> views;
        std::vector<std::vector<std::uint32_t>> sharedMemory, indexables;
        std::uint32_t nImmediateEntries = 0;
        // Hull programs declare temporaries per phase.
        std::vector<std::uint32_t> phaseTemps;
        bool bInImmediates = false;
        for (const std::string& strLine : lines)
        {
            // The immediate constant buffer lists "{ a, b, c, d}" entries inside one "{ ... }": its closing
            // braces are one more than its entries.
            bInImmediates = bInImmediates || strLine.find("dcl_immediateConstantBuffer") != std::string::npos;
            if (bInImmediates)
            {
                nImmediateEntries += std::uint32_t(std::count(strLine.begin(), strLine.end(), '}'));
                if (strLine.find("} }") != std::string::npos || strLine.find("}}") != std::string::npos)
                {
                    bInImmediates = false;
                    --nImmediateEntries;
                }
                continue;
            }
            std::smatch m;
            if (std::regex_search(strLine, m, threadGroup))
            {
                group = {std::uint32_t(std::stoul(m[1])), std::uint32_t(std::stoul(m[2])),
                         std::uint32_t(std::stoul(m[3]))};
            }
            else if (std::regex_search(strLine, m, temps))
            {
                phaseTemps.push_back(std::uint32_t(std::stoul(m[1])));
            }
            else if (std::regex_search(strLine, m, view))
            {
                views.insert(std::uint32_t(std::stoul(m[1])));
            }
            else if (std::regex_search(strLine, m, shared))
            {
                const bool bRaw = m[1] == "raw";
                sharedMemory.push_back({std::uint32_t(std::stoul(m[2])),
                                        bRaw ? 0u : std::uint32_t(std::stoul(m[3])),
                                        std::uint32_t(std::stoul(bRaw ? m[3].str() : m[5].str()))});
            }
            else if (std::regex_search(strLine, m, indexable))
            {
                indexables.push_back({std::uint32_t(std::stoul(m[1])), std::uint32_t(std::stoul(m[2])),
                                      std::uint32_t(std::stoul(m[3]))});
            }
        }
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const std::uint32_t* pGroup = object.GetThreadGroupSize();
        // Shader model 4 programs carry their thread group too, but the container reads it from SHEX only.
        if (object.GetSHEXChunk() != nullptr)
        {
            EXPECT_EQ(group, std::vector<std::uint32_t>(pGroup, pGroup + 3)) << c.strName;
            std::vector<std::vector<std::uint32_t>> read;
            for (const auto& g : object.GetGlobalMemoryRegisters())
            {
                read.push_back({g.dwRegister, g.dwStride, g.dwCount});
            }
            EXPECT_EQ(sharedMemory, read) << c.strName;
        }
        EXPECT_EQ(views,
                  std::set<std::uint32_t>(object.GetDeclaredUAVs().begin(), object.GetDeclaredUAVs().end()))
            << c.strName;
        std::vector<std::vector<std::uint32_t>> temps;
        for (const auto& t : object.GetIndexableTempRegisters())
        {
            temps.push_back({t.dwRegister, t.dwCount, t.dwComponents});
        }
        EXPECT_EQ(indexables, temps) << c.strName;
        EXPECT_EQ(nImmediateEntries, object.GetImmediateConstantCount()) << c.strName;
        if (object.GetSTATChunk() != nullptr)
        {
            ExpectStatisticsCountTheTemps(phaseTemps, object.GetStatistics()[1], c.strName);
        }
    }
    EXPECT_GT(nListings, 0);
}

// The rows of one of a listing's comment tables ("Resource Bindings:", "Input signature:"), cut into cells at
// the columns its dash line marks; trimmed. No rows when the listing has no such table.
std::vector<std::vector<std::string>> ListingTable(const std::vector<std::string>& lines,
                                                   const std::string& strTitle)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t l = 0;
    while (l < lines.size() && lines[l] != "// " + strTitle)
    {
        ++l;
    }
    while (l < lines.size() && lines[l].rfind("// -", 0) != 0)
    {
        ++l;
    }
    if (l >= lines.size())
    {
        return rows;
    }
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    const std::string& strDashes = lines[l];
    for (std::size_t c = 3; c < strDashes.size();)
    {
        const std::size_t nEnd = std::min(strDashes.find(' ', c), strDashes.size());
        columns.push_back({c, nEnd});
        c = nEnd + 1;
    }
    for (++l; l < lines.size() && lines[l].size() > 3 && lines[l].rfind("// ", 0) == 0; ++l)
    {
        std::vector<std::string> cells;
        // A name longer than its column pushes the other cells to the right by as much.
        const std::string& strLine = lines[l];
        const std::size_t nNameEnd = std::min(strLine.find(' ', columns[0].first), strLine.size());
        const std::size_t nShift = nNameEnd > columns[0].second ? nNameEnd - columns[0].second : 0;
        for (std::size_t k = 0; k < columns.size(); ++k)
        {
            const std::size_t nStart = k == 0 ? columns[0].first : columns[k].first + nShift;
            const std::size_t nEnd = k == 0 ? nNameEnd : columns[k].second + nShift;
            // The last column runs to the line's end.
            const std::string strCell =
                strLine.substr(std::min(nStart, strLine.size()),
                               k + 1 == columns.size() ? std::string::npos : nEnd - nStart);
            const std::size_t a = strCell.find_first_not_of(' ');
            cells.push_back(
                a == std::string::npos ? "" : strCell.substr(a, strCell.find_last_not_of(' ') - a + 1));
        }
        rows.push_back(cells);
    }
    return rows;
}

std::uint32_t MaskOf(const std::string& strLetters)
{
    std::uint32_t nMask = 0;
    for (const char c : strLetters)
    {
        const std::size_t k = std::string("xyzw").find(c);
        nMask |= k != std::string::npos ? 1u << k : 0u;
    }
    return nMask;
}

void ExpectSignatureAsListed(const std::vector<std::vector<std::string>>& rows,
                             const std::vector<std::string>& names,
                             const std::vector<D3D10ShaderObject::D3D10_Signature>& elements,
                             const std::string& strName)
{
    if (rows.size() == 1 && rows[0][0] == "no") // "no Input", "no Output"
    {
        EXPECT_TRUE(elements.empty()) << strName;
        return;
    }
    ASSERT_EQ(rows.size(), elements.size()) << strName;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i][0], names[i]) << strName;
        EXPECT_EQ(rows[i][1], std::to_string(elements[i].dwSemanticIndex)) << strName;
        // Depth outputs have no mask in the listing ("N/A") and no numbered register.
        if (rows[i][2] != "N/A")
        {
            EXPECT_EQ(MaskOf(rows[i][2]), elements[i].nMask) << strName << " " << rows[i][0];
        }
        if (!rows[i][3].empty() && std::isdigit(static_cast<unsigned char>(rows[i][3][0])))
        {
            EXPECT_EQ(rows[i][3], std::to_string(elements[i].dwRegister)) << strName;
        }
    }
}

// A binding table's bind point: a plain slot ("Slot" column), or a register name ("HLSL Bind" column: t0,
// cb2, u1) whose number it is.
std::string BindPoint(const std::string& strCell)
{
    const std::size_t nDigits = strCell.find_first_of("0123456789");
    return nDigits == std::string::npos ? strCell : strCell.substr(nDigits);
}

// Bindings and signatures as the container reads them, against the tables the compiler prints in its listing.
TEST(CorpusListing, BindingsAndSignaturesAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    int nBindingTables = 0;
    int nSignatureTables = 0;
    for (const Container& c : Corpus())
    {
        const std::vector<std::string> lines = ListingLines(c);
        if (lines.empty())
        {
            continue;
        }
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const auto bindings = ListingTable(lines, "Resource Bindings:");
        if (!bindings.empty())
        {
            ++nBindingTables;
            ASSERT_EQ(bindings.size(), object.GetResourceBindingCount()) << c.strName;
            for (std::size_t b = 0; b < bindings.size(); ++b)
            {
                const auto& binding = object.GetResourceBindings()[b];
                const std::vector<std::string>& row = bindings[b];
                EXPECT_EQ(row.front(), object.GetString(binding.dwNameOffset)) << c.strName;
                EXPECT_EQ(BindPoint(row[row.size() - 2]), std::to_string(binding.dwBindPoint))
                    << c.strName << " " << row.front();
                EXPECT_EQ(row.back(), std::to_string(binding.dwBindCount)) << c.strName << " " << row.front();
            }
        }
        const auto inputs = ListingTable(lines, "Input signature:");
        const auto outputs = ListingTable(lines, "Output signature:");
        if (!inputs.empty() && !outputs.empty())
        {
            ++nSignatureTables;
            ExpectSignatureAsListed(inputs, object.GetInputSemanticNames(), object.GetInputSignatures(),
                                    c.strName);
            // Outputs described per stream (OSG5) are held but not read: there is no output table to compare.
            if (object.GetOSGNChunk() == nullptr && object.GetOSG5Chunk() != nullptr)
            {
                EXPECT_TRUE(object.GetOutputSignatures().empty()) << c.strName;
                continue;
            }
            ExpectSignatureAsListed(outputs, object.GetOutputSemanticNames(), object.GetOutputSignatures(),
                                    c.strName);
        }
    }
    // A folder of stripped containers has listings without binding tables.
    EXPECT_GT(nBindingTables + nSignatureTables, 0);
    RecordProperty("BindingTables", nBindingTables);
    RecordProperty("SignatureTables", nSignatureTables);
}

// The variables of each constant buffer (structured buffers' element descriptions included), against the
// listing's buffer definitions: name, offset and size of every top-level variable, buffer by buffer.
TEST(CorpusListing, ConstantBufferVariablesAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    const std::regex buffer(R"(^// (?:cbuffer|tbuffer|interfaces|Resource bind info for) (\S+))");
    const std::regex variable(
        R"(^//   (?:\S.*\s|\} )([\w$]+)(?:\[\d+\])*;\s*// Offset:\s+(\d+) Size:\s+(\d+))");
    int nBuffers = 0;
    for (const Container& c : Corpus())
    {
        const std::vector<std::string> lines = ListingLines(c);
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        if (lines.empty() || object.GetRDEFChunk() == nullptr)
        {
            continue;
        }
        // Per listed buffer, its name and its variables' name, offset and size.
        std::vector<
            std::pair<std::string, std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>>>
            listed;
        for (const std::string& strLine : lines)
        {
            std::smatch m;
            if (std::regex_search(strLine, m, buffer))
            {
                listed.push_back({m[1], {}});
            }
            else if (strLine == "// Resource Bindings:")
            {
                listed.push_back({"", {}}); // the buffer definitions end here
            }
            else if (!listed.empty() && !listed.back().first.empty() &&
                     std::regex_search(strLine, m, variable))
            {
                listed.back().second.push_back(
                    {m[1], std::uint32_t(std::stoul(m[2])), std::uint32_t(std::stoul(m[3]))});
            }
        }
        std::size_t v = 0;
        std::size_t nListed = 0;
        for (const auto& cb : object.GetConstantBuffers())
        {
            const std::string strBuffer = object.GetString(cb.dwNameOffset);
            std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> read;
            for (std::uint32_t k = 0; k < cb.dwVariableCount; ++k, ++v)
            {
                const auto& var = object.GetVariables()[v];
                read.push_back({object.GetString(var.dwNameOffset), var.dwStartOffset, var.dwSize});
            }
            while (nListed < listed.size() && listed[nListed].first.empty())
            {
                ++nListed;
            }
            ASSERT_LT(nListed, listed.size()) << c.strName << " " << strBuffer;
            EXPECT_EQ(listed[nListed].first, strBuffer) << c.strName;
            EXPECT_EQ(listed[nListed].second, read) << c.strName << " " << strBuffer;
            ++nListed;
            ++nBuffers;
        }
    }
    RecordProperty("Buffers", nBuffers);
    if (nBuffers == 0)
    {
        GTEST_SKIP() << "no listed container of the folder has constant buffers";
    }
}

} // namespace
