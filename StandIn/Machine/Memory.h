#pragma once

// The memory a launch reaches: global buffers by device address, the work-group's local memory, each
// work-item's private UAVs and the constant buffers. Every access is bounds-checked; an access outside
// gives no pointer, which the handlers turn into a load of 0 or a dropped store.

#include "Machine/Machine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StandIn::Machine
{

class LaunchMemory
{
public:
    // Sorts the buffers; false (with `error`) when two overlap.
    bool Init(const LaunchSetup& setup, std::uint32_t localBytes, std::string& error);

    const LaunchSetup& Setup() const { return *m_pSetup; }

    // `n` bytes at a device address, inside one buffer; null otherwise.
    std::byte* Global(std::uint64_t address, std::size_t n);

    std::vector<std::byte>& Local() { return m_Local; }
    std::byte* LocalAt(std::uint64_t offset, std::size_t n)
    {
        return offset <= m_Local.size() && n <= m_Local.size() - offset ? m_Local.data() + offset : nullptr;
    }

    struct PrivateUav
    {
        std::uint32_t id = 0;
        std::uint32_t bytesPerWorkItem = 0;
        std::vector<std::byte> bytes; // every work-item of the group, one after another
    };
    void SetPrivateUavs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& uavs,
                        std::uint32_t lanes);
    PrivateUav* Private(std::uint32_t id)
    {
        for (PrivateUav& uav : m_Private)
            if (uav.id == id)
                return &uav;
        return nullptr;
    }
    std::byte* PrivateAt(PrivateUav& uav, std::uint32_t lane, std::uint64_t offset, std::size_t n)
    {
        const std::uint64_t size = uav.bytesPerWorkItem;
        if (offset > size || n > size - offset)
            return nullptr;
        return uav.bytes.data() + static_cast<std::size_t>(lane) * size + offset;
    }
    // Zeroes local and private memory for the next group.
    void ResetGroup();

    // Constant-buffer entry `index` of buffer `number`; zeros outside the buffer.
    std::array<std::uint32_t, 4> ConstantEntry(std::uint32_t number, std::int64_t index) const;

    const Image* ImageFor(Image::Binding binding, std::uint32_t id) const;
    const Sampler* SamplerFor(std::uint32_t id) const;

private:
    const LaunchSetup* m_pSetup = nullptr;
    std::vector<Buffer> m_Buffers; // by ascending address
    std::size_t m_LastBuffer = 0;
    std::vector<std::byte> m_Local;
    std::vector<PrivateUav> m_Private;
    RuntimeConstantBuffer m_Cb0{};
};

} // namespace StandIn::Machine
