/*
 * Runs a program over an NDRange, one work-group after another on the calling thread. The setup is
 * checked first, then the launch memory is initialised, and then a single Exec is reused for all
 * groups, with one lane per work-item. Values that are the same for the whole launch are filled in
 * once, while ids, work-item registers and the active mask are set anew before each group. Within
 * a group each handler returns the next program counter, until one leaves the code. The first
 * group that fails ends the launch.
 */
#include "Machine/Exec.h"

#include <algorithm>

namespace StandIn::Machine
{
namespace
{
constexpr std::uint32_t g_MaxGroupSize = 1024;
// What one work-group may hold, so that no declaration or setup makes the machine allocate without bound.
constexpr std::uint64_t g_MaxRegisterBytes = std::uint64_t(512) << 20;
constexpr std::uint64_t g_MaxLocalBytes = std::uint64_t(1) << 20;
constexpr std::uint64_t g_MaxPrivateBytes = std::uint64_t(256) << 20;

// Register types of the thread ids.
constexpr std::uint32_t g_TidInGroup = 41, g_TidInGroupFlat = 42, g_AbsTid = 43, g_AbsTidFlat = 44,
                        g_GroupId = 45, g_GroupIdFlat = 46;

// Returns an empty string when the setup can run, otherwise the reason it cannot. On success lanes
// is the number of work-items in a full group, from 1 to 1024; the later checks need it to turn
// sizes per work-item into sizes per group.
std::string CheckSetup(const Program& program, const LaunchSetup& setup, std::uint32_t& lanes)
{
    if (setup.dimensions < 1 || setup.dimensions > 3)
        return "the NDRange has " + std::to_string(setup.dimensions) + " dimensions";
    std::uint64_t product = 1;
    for (std::uint32_t d = 0; d < setup.dimensions; ++d)
    {
        if (setup.globalSize[d] == 0 || setup.localSize[d] == 0)
            return "a work size of 0 in dimension " + std::to_string(d);
        product *= setup.localSize[d];
    }
    if (product > g_MaxGroupSize)
        return "a work-group of " + std::to_string(product) + " work-items is larger than " +
               std::to_string(g_MaxGroupSize);
    lanes = static_cast<std::uint32_t>(product);
    const ProgramInfo& info = program.info;
    if (info.maxThreadsPerGroup && lanes > *info.maxThreadsPerGroup)
        return "the kernel allows at most " + std::to_string(*info.maxThreadsPerGroup) +
               " work-items per group";
    // Dimensions the launch does not use count as size 1, so a two-dimensional launch with local
    // size 8, 8 meets a required size of 8, 8, 1.
    if (info.threadGroupSize)
        for (std::uint32_t d = 0; d < 3; ++d)
            if ((d < setup.dimensions ? setup.localSize[d] : 1) != (*info.threadGroupSize)[d])
                return "the kernel requires a work-group size of " +
                       std::to_string((*info.threadGroupSize)[0]) + ", " +
                       std::to_string((*info.threadGroupSize)[1]) + ", " +
                       std::to_string((*info.threadGroupSize)[2]);
    // A slot takes 16 bytes per lane, four components of 4 bytes. With 1024 lanes that is 16 KiB a
    // slot, so 32768 slots just fit in the 512 MiB.
    if (static_cast<std::uint64_t>(program.slotCount) * 16 * lanes > g_MaxRegisterBytes)
        return "the kernel's registers need more than " + std::to_string(g_MaxRegisterBytes >> 20) +
               " MiB for a work-group";
    if (std::max(info.localMemoryBytes, setup.localMemoryBytes) > g_MaxLocalBytes)
        return "more than " + std::to_string(g_MaxLocalBytes) + " bytes of local memory";
    // Private memory declared by the program and given by the setup is added up per work-item
    // before the sum is multiplied by the lanes.
    std::uint64_t privateBytes = 0;
    for (const auto& [id, bytes] : program.privateUavs)
        privateBytes += bytes;
    for (const PrivateMemory& given : setup.privateMemory)
        privateBytes += given.bytesPerWorkItem;
    if (privateBytes * lanes > g_MaxPrivateBytes)
        return "more than " + std::to_string(g_MaxPrivateBytes >> 20) +
               " MiB of private memory for a work-group";
    for (const Sampler& sampler : setup.samplers)
        if (!sampler.normalizedCoordinates && (sampler.addressing == Sampler::Addressing::Repeat ||
                                               sampler.addressing == Sampler::Addressing::MirroredRepeat))
            return "sampler " + std::to_string(sampler.id) + " repeats without normalized coordinates";
    return {};
}

// Holds references to the program, the setup and, through its Exec, the launch memory, so all
// three must outlive it.
class GroupRunner
{
public:
    GroupRunner(const Program& program, const LaunchSetup& setup, LaunchMemory& memory, std::uint32_t lanes)
        : m_Program(program), m_Setup(setup), m_Exec(program, memory, lanes)
    {
        for (std::uint32_t d = 0; d < 3; ++d)
        {
            m_Global[d] = d < setup.dimensions ? setup.globalSize[d] : 1;
            m_Local[d] = d < setup.dimensions ? setup.localSize[d] : 1;
            // Rounds up, so that a remainder gets a group of its own: global size 10 with local
            // size 4 makes 3 groups.
            m_Groups[d] = (m_Global[d] + m_Local[d] - 1) / m_Local[d];
        }
        memory.SetPrivateUavs(program.privateUavs, lanes);
        FillUniforms();
    }

    LaunchResult Run()
    {
        LaunchResult result;
        for (std::uint32_t gz = 0; gz < m_Groups[2]; ++gz)
            for (std::uint32_t gy = 0; gy < m_Groups[1]; ++gy)
                for (std::uint32_t gx = 0; gx < m_Groups[0]; ++gx)
                    if (!RunGroup({gx, gy, gz}, result))
                        return result;
        return result;
    }

private:
    const Program& m_Program;
    const LaunchSetup& m_Setup;
    Exec m_Exec;
    std::array<std::uint32_t, 3> m_Global{}, m_Local{}, m_Groups{};

    // A slot covers four consecutive rows, one per component, so slot 3 is rows 12 to 15. Every
    // lane gets the same value. Constants are read from the launch memory here, which is why that
    // must be initialised before the runner is built, and PrepareGroup does not fill these slots
    // again.
    void FillUniforms()
    {
        for (const SlotFill& fill : m_Program.uniformSlots)
        {
            const std::array<std::uint32_t, 4> values =
                fill.kind == SlotFill::Kind::Literal ? fill.values
                                                     : m_Exec.memory.ConstantEntry(fill.number, fill.index);
            for (int c = 0; c < 4; ++c)
            {
                std::uint32_t* row = m_Exec.Row(fill.slot * 4 + c);
                std::fill(row, row + m_Exec.lanes, values[c]);
            }
        }
    }

    // Lanes are numbered with x running fastest. With local size 4, 2, 1, lane 6 is local id 2, 1,
    // 0; in group 1, 0, 0 its absolute id is 6, 1, 0, and with a global width of 8 its flat
    // absolute id is 6 + 8 * 1 = 14.
    std::array<std::uint32_t, 4> ThreadId(std::uint32_t type, const std::array<std::uint32_t, 3>& group,
                                          std::uint32_t lane) const
    {
        const std::array<std::uint32_t, 3> local{lane % m_Local[0], (lane / m_Local[0]) % m_Local[1],
                                                 lane / (m_Local[0] * m_Local[1])};
        std::array<std::uint32_t, 3> absolute{};
        for (int d = 0; d < 3; ++d)
            absolute[d] = group[d] * m_Local[d] + local[d];
        const auto flat = [](const std::array<std::uint32_t, 3>& id, const std::array<std::uint32_t, 3>& size)
        { return id[0] + size[0] * (id[1] + size[1] * id[2]); };
        switch (type)
        {
        case g_TidInGroup:
            return {local[0], local[1], local[2], 0};
        case g_TidInGroupFlat:
            return {lane, lane, lane, lane};
        case g_AbsTid:
            return {absolute[0], absolute[1], absolute[2], 0};
        case g_AbsTidFlat:
        {
            const std::uint32_t id = flat(absolute, m_Global);
            return {id, id, id, id};
        }
        case g_GroupId:
            return {group[0], group[1], group[2], 0};
        // Any type not named above is answered with the flat group id as well.
        case g_GroupIdFlat:
        default:
        {
            const std::uint32_t id = flat(group, m_Groups);
            return {id, id, id, id};
        }
        }
    }

    void PrepareGroup(const std::array<std::uint32_t, 3>& group)
    {
        Exec& exec = m_Exec;
        // The four rows of a slot lie next to each other, so one fill clears them for all lanes.
        // Without it a group would start with the values the previous group left behind.
        for (std::uint32_t slot : m_Program.workItemSlots)
            std::fill(exec.Row(slot * 4), exec.Row(slot * 4 + 4), 0u);
        for (const SlotFill& fill : m_Program.threadIdSlots)
            for (std::uint32_t l = 0; l < exec.lanes; ++l)
            {
                const std::array<std::uint32_t, 4> id = ThreadId(fill.number, group, l);
                for (int c = 0; c < 4; ++c)
                    exec.Row(fill.slot * 4 + c)[l] = id[c];
            }
        exec.memory.ResetGroup();
        // Frames still open from an earlier group must not be seen by this one.
        exec.frames.clear();
        // In a last group that the global size cuts short, the work-items past it never run.
        for (std::uint32_t l = 0; l < exec.lanes; ++l)
        {
            const std::array<std::uint32_t, 4> id = ThreadId(g_AbsTid, group, l);
            // With global size 10 and local size 4, the third group has absolute ids 8 to 11:
            // lanes 0 and 1 are active, lanes 2 and 3 stay at 0.
            exec.active[l] =
                id[0] < m_Global[0] && id[1] < m_Global[1] && id[2] < m_Global[2] ? g_Active : 0u;
        }
        // Must follow the mask, as RunGroup takes from this count whether to start at all and how
        // many work-items an instruction counts for.
        exec.CountActive();
    }

    // Returns false when the whole launch has to stop, with the status and message already in the
    // result.
    bool RunGroup(const std::array<std::uint32_t, 3>& group, LaunchResult& result)
    {
        PrepareGroup(group);
        Exec& exec = m_Exec;
        const Instr* code = m_Program.code.data();
        const std::uint32_t size = static_cast<std::uint32_t>(m_Program.code.size());
        const std::uint64_t budget = m_Setup.instructionBudget;
        std::uint64_t issued = 0;
        std::uint64_t executed = 0;
        std::uint32_t pc = exec.activeCount != 0 ? m_Program.entry : g_Done;
        // Leaving the code is what ends a group. The loop relies on g_Done and g_Stop not being
        // valid instruction indices, and the check after it tells a stop from a normal end.
        while (pc < size)
        {
            // The budget holds for each group separately and counts an instruction once however
            // many lanes are active. With a budget of 100, the 101st is refused before its handler
            // runs, which also ends a loop that would never finish.
            if (++issued > budget)
            {
                result.status = LaunchStatus::BudgetExceeded;
                result.message = "a work-group issued more than " + std::to_string(budget) + " instructions";
                return false;
            }
            // Counted before the handler runs, since flow control can change the number of active
            // work-items. An instruction met by 3 active lanes adds 3.
            executed += exec.activeCount;
            const Instr& instr = code[pc];
            pc = instr.handler(exec, instr, pc);
        }
        result.workItemInstructions += executed;
        // The handler that stopped the group has left its reason in the Exec, as Fault does.
        if (pc == g_Stop)
        {
            result.status = exec.status;
            result.message = exec.message;
            return false;
        }
        return true;
    }
};
} // namespace

LaunchResult Launch(const Program& program, const LaunchSetup& setup)
{
    LaunchResult result;
    std::uint32_t lanes = 0;
    std::string error = CheckSetup(program, setup, lanes);
    // Declared before the runner, so it is destroyed after the runner that refers to it.
    LaunchMemory memory;
    if (error.empty())
        memory.Init(setup, program.info.localMemoryBytes, error);
    if (!error.empty())
    {
        result.status = LaunchStatus::BadSetup;
        result.message = error;
        return result;
    }
    GroupRunner runner(program, setup, memory, lanes);
    return runner.Run();
}

} // namespace StandIn::Machine
