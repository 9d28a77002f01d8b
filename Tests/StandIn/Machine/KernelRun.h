#pragma once

// Loading the readable test kernels and launching them on buffers that the tests fill and check.

#include "Machine/Machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace StandInTest
{

inline std::string KernelText(const std::string& name)
{
    std::ifstream file(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/Machine/" + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "no kernel " << name;
    return text.str();
}

inline std::shared_ptr<const StandIn::Machine::Program> BuildOrFail(const std::string& text)
{
    const StandIn::Machine::BuildResult built = StandIn::Machine::BuildFromText(text);
    EXPECT_TRUE(built.ok()) << built.log;
    return built.program;
}

// Kernel arguments as the constant buffer cb1 holds them: 16 bytes an entry.
class Arguments
{
public:
    void Set(std::size_t entry, std::size_t component, std::uint32_t value)
    {
        if (m_Words.size() < (entry + 1) * 4)
            m_Words.resize((entry + 1) * 4, 0);
        m_Words[entry * 4 + component] = value;
    }
    void Set64(std::size_t entry, std::uint64_t value)
    {
        Set(entry, 0, static_cast<std::uint32_t>(value));
        Set(entry, 1, static_cast<std::uint32_t>(value >> 32));
    }
    std::span<const std::byte> Bytes() const { return std::as_bytes(std::span(m_Words)); }

private:
    std::vector<std::uint32_t> m_Words;
};

template <typename T>
std::span<std::byte> BytesOf(std::vector<T>& values)
{
    return std::as_writable_bytes(std::span<T>(values));
}

inline StandIn::Machine::LaunchSetup Setup1D(std::uint32_t global, std::uint32_t local,
                                             const Arguments& arguments)
{
    StandIn::Machine::LaunchSetup setup;
    setup.dimensions = 1;
    setup.globalSize = {global, 1, 1};
    setup.localSize = {local, 1, 1};
    setup.arguments = arguments.Bytes();
    return setup;
}

// Launches a kernel whose one argument is the buffer `data`, on `global` work-items in groups of `local`.
template <typename T>
StandIn::Machine::LaunchResult LaunchOnOneBuffer(const StandIn::Machine::Program& program,
                                                 std::uint32_t global, std::uint32_t local,
                                                 std::vector<T>& data)
{
    constexpr std::uint32_t nAddress = 0x1000;
    Arguments arguments;
    arguments.Set(0, 0, nAddress);
    StandIn::Machine::LaunchSetup setup = Setup1D(global, local, arguments);
    setup.buffers = {{nAddress, BytesOf(data)}};
    return StandIn::Machine::Launch(program, setup);
}

} // namespace StandInTest
