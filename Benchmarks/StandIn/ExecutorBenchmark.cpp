// How many work-item instructions the stand-in's executor carries out per second on one core, on an
// integer loop: every work-item of 64 groups of 64 runs the same loop body of six instructions.

#include "Machine/Machine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Measures raw executor speed: the kernel mixes each work-item's id with a loop counter and stores
// one integer per work-item, so the loop dominates the instruction count. cb1[0].x is the number
// of passes and cb1[1].x the address of the output, which Executor puts in the argument bytes.
const char* g_IntegerLoop = R"(il_cs_2_0
dcl_cb cb1[2]
dcl_literal l0, 0, 1, 2, 2654435761
dcl_num_thread_per_group 64, 1, 1
call 1
endmain
func 1
mov r0.x, l0.x
mov r1.x, vAbsTid0.x
whileloop
ige r2.x, r0.x, cb1[0].x
break_logicalnz r2.x
imul r1.x, r1.x, l0.w
iadd r1.x, r1.x, r0.x
iadd r0.x, r0.x, l0.y
endloop
ishl r3.x, vAbsTid0.x, l0.z
iadd r3.x, r3.x, cb1[1].x
uav_raw_store_id(11) mem0.x, r3.x, r1.x
ret
endfunc
end
)";

void Executor(benchmark::State& state)
{
    using namespace StandIn::Machine;
    const BuildResult built = BuildFromText(g_IntegerLoop);
    if (!built.ok())
    {
        state.SkipWithError(built.log.c_str());
        return;
    }
    const std::uint32_t items = 64 * 64, iterations = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint32_t> out(items);
    // Each cb1 slot is 16 bytes wide, so cb1[0].x is read from byte 0 and cb1[1].x from byte 16.
    std::vector<std::byte> arguments(32);
    const std::uint32_t values[2] = {iterations, 0x1000};
    std::memcpy(arguments.data(), &values[0], 4);
    std::memcpy(arguments.data() + 16, &values[1], 4);
    LaunchSetup setup;
    setup.globalSize = {items, 1, 1};
    setup.localSize = {64, 1, 1};
    setup.arguments = arguments;
    // Maps address 0x1000 onto out. Work-item 4095 stores at (4095 << 2) + 0x1000 = 0x4ffc, the
    // last of the 4096 integers.
    setup.buffers = {{0x1000, std::as_writable_bytes(std::span(out))}};
    std::uint64_t executed = 0;
    for (auto _ : state)
    {
        const LaunchResult result = Launch(*built.program, setup);
        if (!result.ok())
        {
            state.SkipWithError(result.message.c_str());
            return;
        }
        // Summed over all iterations, because the library divides the total by the elapsed time to
        // get a rate.
        executed += result.workItemInstructions;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(executed));
    state.SetLabel("items are work-item instructions");
}
BENCHMARK(Executor)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace
