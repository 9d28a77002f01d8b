// A host for decoding tests: the framework tests' recording host, read as the lines logged since the last
// look, so a test can see what a refused instruction reported. Its device refuses every buffer and shader
// operation; decoding never reaches it.
#pragma once

#include "../../FrameworkTestHost.h"

#include <string>
#include <vector>

namespace ILDecodingTest
{
using namespace NEB_ShaderDebugger;

class CLogRecordingHost : public FrameworkTest::CRecordingHost
{
public:
    // The lines logged since the last call, and forgets them.
    std::vector<std::string> TakeLines()
    {
        std::vector<std::string> lines;
        lines.reserve(m_Lines.size());
        for (const auto& line : m_Lines)
        {
            lines.push_back(line.second);
        }
        m_Lines.clear();
        return lines;
    }
};

// The line that a failed framework check with this text writes.
inline std::string AssertLine(const std::string& strCheck)
{
    return "Assert:   " + strCheck;
}
} // namespace ILDecodingTest
