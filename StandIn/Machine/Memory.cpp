/*
 * Turns the addresses, offsets and ids a kernel uses into bytes of the caller's buffers or of
 * memory owned here. Init must run first, because the other lookups rely on the setup pointer and
 * the sorted buffer list that it stores. SetPrivateUavs then sizes private memory for a number of
 * lanes, and ResetGroup clears what belongs to one work-group. A lookup that finds nothing answers
 * with null or zeros, and only Init reports an error.
 */
#include "Machine/Memory.h"

#include <algorithm>
#include <cstring>

namespace StandIn::Machine
{

// Keeps a pointer to `setup`, not a copy, so the setup must outlive the use of this object.
bool LaunchMemory::Init(const LaunchSetup& setup, std::uint32_t localBytes, std::string& error)
{
    m_pSetup = &setup;
    m_Cb0 = RuntimeConstants(setup);
    m_Buffers = setup.buffers;
    std::sort(m_Buffers.begin(), m_Buffers.end(),
              [](const Buffer& a, const Buffer& b) { return a.address < b.address; });
    for (std::size_t i = 0; i < m_Buffers.size(); ++i)
    {
        const Buffer& buffer = m_Buffers[i];
        // An unsigned sum that wraps comes out below the address. The next round uses this
        // buffer's end as a limit, so it must be known not to wrap.
        if (buffer.address + buffer.bytes.size() < buffer.address)
        {
            error = "a buffer runs past the end of the address space";
            return false;
        }
        // In sorted order, comparing neighbours finds any overlap. Touching is allowed: 0x100
        // bytes at 0x1000 end at 0x1100, where the next buffer may start.
        if (i > 0 && m_Buffers[i - 1].address + m_Buffers[i - 1].bytes.size() > buffer.address)
        {
            error = "two buffers overlap at device address " + std::to_string(buffer.address);
            return false;
        }
    }
    m_Local.assign(std::max(localBytes, setup.localMemoryBytes), std::byte{0});
    return true;
}

std::byte* LaunchMemory::Global(std::uint64_t address, std::size_t n)
{
    // Works with differences, since address + n could wrap. An access that straddles two touching
    // buffers fails, because it must fit in one.
    const auto inside = [&](const Buffer& buffer)
    {
        return address >= buffer.address && address - buffer.address <= buffer.bytes.size() &&
               n <= buffer.bytes.size() - (address - buffer.address);
    };
    // Trying the last hit first saves the search, but makes Global change state: threads must not
    // share one object without a lock.
    if (m_LastBuffer < m_Buffers.size() && inside(m_Buffers[m_LastBuffer]))
        return m_Buffers[m_LastBuffer].bytes.data() + (address - m_Buffers[m_LastBuffer].address);
    // The last buffer that starts at or below the address is the only one that can hold it.
    const auto after =
        std::upper_bound(m_Buffers.begin(), m_Buffers.end(), address,
                         [](std::uint64_t a, const Buffer& buffer) { return a < buffer.address; });
    if (after == m_Buffers.begin())
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(after - m_Buffers.begin()) - 1;
    if (!inside(m_Buffers[index]))
        return nullptr;
    m_LastBuffer = index;
    return m_Buffers[index].bytes.data() + (address - m_Buffers[index].address);
}

void LaunchMemory::SetPrivateUavs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& uavs,
                                  std::uint32_t lanes)
{
    m_Private.clear();
    for (const auto& [id, declared] : uavs)
    {
        std::uint32_t bytes = declared;
        for (const PrivateMemory& given : m_pSetup->privateMemory)
            if (given.uavId == id)
                bytes = std::max(bytes, given.bytesPerWorkItem);
        // Widened before the multiply: 8 MiB for 1024 lanes is 2^33 bytes, which 32 bits would
        // wrap to 0.
        m_Private.push_back({id, bytes, std::vector<std::byte>(static_cast<std::size_t>(bytes) * lanes)});
    }
    for (const PrivateMemory& given : m_pSetup->privateMemory)
        if (Private(given.uavId) == nullptr)
            m_Private.push_back(
                {given.uavId, given.bytesPerWorkItem,
                 std::vector<std::byte>(static_cast<std::size_t>(given.bytesPerWorkItem) * lanes)});
}

void LaunchMemory::ResetGroup()
{
    std::fill(m_Local.begin(), m_Local.end(), std::byte{0});
    for (PrivateUav& uav : m_Private)
        std::fill(uav.bytes.begin(), uav.bytes.end(), std::byte{0});
}

std::array<std::uint32_t, 4> LaunchMemory::ConstantEntry(std::uint32_t number, std::int64_t index) const
{
    std::array<std::uint32_t, 4> entry{};
    if (index < 0)
        return entry;
    if (number == 0)
    {
        if (index < static_cast<std::int64_t>(m_Cb0.size()))
            entry = m_Cb0[static_cast<std::size_t>(index)];
        return entry;
    }
    std::span<const std::byte> bytes;
    if (number == 1)
        bytes = m_pSetup->arguments;
    // An entry numbered 1 is passed over, so cb1 stays the argument bytes.
    for (const ConstantBuffer& buffer : m_pSetup->constantBuffers)
        if (buffer.number == number && number != 1)
            bytes = buffer.bytes;
    // With 20 bytes, index 1 gives offset 16, so 4 bytes are copied and 12 stay zero; index 2
    // gives 32 and reads as all zeros.
    const std::uint64_t offset = static_cast<std::uint64_t>(index) * 16;
    if (offset >= bytes.size())
        return entry;
    // A last entry that the bytes fill only in part reads as zeros beyond them.
    std::memcpy(entry.data(), bytes.data() + offset, std::min<std::size_t>(16, bytes.size() - offset));
    return entry;
}

// Binding and id must both match: resource 0 and UAV 0 are different images.
const Image* LaunchMemory::ImageFor(Image::Binding binding, std::uint32_t id) const
{
    for (const Image& image : m_pSetup->images)
        if (image.binding == binding && image.id == id)
            return &image;
    return nullptr;
}

const Sampler* LaunchMemory::SamplerFor(std::uint32_t id) const
{
    for (const Sampler& sampler : m_pSetup->samplers)
        if (sampler.id == id)
            return &sampler;
    return nullptr;
}

} // namespace StandIn::Machine
