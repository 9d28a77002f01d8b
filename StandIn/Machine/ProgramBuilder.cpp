/*
 * Turns a token stream or assembly text into an executable Program, or into a log line that says
 * why it cannot. Build decodes the tokens to items and hands them to a Builder, which collects
 * declarations, lays the instructions out in bodies, links structured flow control and resolves
 * operands to register rows, in that order. Later passes rely on the tables that earlier ones
 * filled, and program counters, item numbers and construct indices tie those tables together. A
 * failed check throws BuildError, which Build catches and writes to the log, so a failed build
 * leaves the result without a program.
 */
#include "Machine/Items.h"
#include "Machine/Program.h"
#include "Machine/TextForms.h"
#include "Machine/Vocabulary.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace StandIn::Machine
{

// Built once, on the first call, and shared from then on. An opcode that none of the Add functions
// enters keeps a null handler, which Builder::Operands reports as not executable.
const OpTable& Ops()
{
    static const OpTable table = []
    {
        OpTable t{};
        AddArithmeticOps(t);
        AddFlowOps(t);
        AddMemoryOps(t);
        AddImageOps(t);
        return t;
    }();
    return table;
}

namespace
{
using namespace OperandField;
using Kind = Construct::Kind;

// Register types.
constexpr std::uint32_t g_Temp = 4, g_IndexedTemp = 30, g_ConstBuffer = 31, g_Literal = 32, g_Memory = 47;
constexpr std::uint32_t g_ImmediateConstants = 35;
constexpr std::uint32_t g_InputArg = 61, g_OutputArg = 62;
// Each type in this range is a register by itself: PlainSlot keys thread-id slots by type, not by
// register number.
constexpr std::uint32_t g_FirstThreadId = 41, g_LastThreadId = 46;

// Opcodes the builder itself gives meaning to.
namespace Op
{
constexpr std::uint32_t Comment = 15, Func = 50, EndFunc = 110, EndMain = 43, End = 40;
constexpr std::uint32_t MacroDef = 345, MacroEnd = 346, MacroCall = 347;
constexpr std::uint32_t Else = 39, EndIf = 41, WhileLoop = 113, EndLoop = 42, Switch = 114, Case = 105,
                        Default = 108, EndSwitch = 109;
constexpr std::uint32_t Call = 8, CallNz = 9, CallLogicalZ = 103, CallLogicalNz = 104;
constexpr std::uint32_t IfC = 52, BreakC = 7, ContinueC = 17, Sample = 136;
constexpr std::uint32_t ConstantBuffer = 118, ImageSize = 135, BufferSize = 318, FirstBit = 296;
} // namespace Op

// Structure opens a construct of kind If for these opcodes; which condition is tested is left to
// the handler.
bool IsIf(std::uint32_t op)
{
    return op == 52 || op == 53 || op == 111 || op == 112;
}
// Unlike a continue, a break may also target a switch; Structure uses this test to tell the two
// apart.
bool IsBreak(std::uint32_t op)
{
    return op == 6 || op == 7 || op == 101 || op == 102;
}
bool IsContinue(std::uint32_t op)
{
    return op == 16 || op == 17 || op == 106 || op == 107;
}
bool IsCall(std::uint32_t op)
{
    return op == Op::Call || op == Op::CallNz || op == Op::CallLogicalZ || op == Op::CallLogicalNz;
}
// Structure checks at these opcodes that no block is still open.
bool IsBodyEnd(std::uint32_t op)
{
    return op == Op::EndFunc || op == Op::MacroEnd || op == Op::EndMain || op == Op::End;
}
// These ranges must cover the local rows of the memory opcode table. An opcode left out would keep
// b at 0 and address global memory instead.
bool IsLocalMemoryOp(std::uint32_t op)
{
    return (op >= 264 && op <= 288) || (op >= 396 && op <= 401) || (op >= 427 && op <= 430);
}
bool IsUavOp(std::uint32_t op)
{
    return TextForms::ControlFormOf(op) == TextForms::ControlForm::UavAccess;
}

// Declarations the machine reads (or may pass over); every other item is an instruction.
bool IsDeclaration(std::uint32_t op)
{
    // Listed opcodes emit no code. An opcode that Declaration handles has to be here too, since
    // Declaration returns early for the rest and Layout would emit it as an instruction.
    constexpr std::uint32_t declarations[] = {118, 119, 121, 125, 126, 128, 212, 213, 214, 221,
                                              222, 223, 230, 262, 263, 349, 352, 423, 424, 703};
    return std::find(std::begin(declarations), std::end(declarations), op) != std::end(declarations);
}

// Used in error messages; an opcode without a mnemonic is shown by its number, as in "opcode 700".
std::string NameOf(std::uint32_t opcode)
{
    std::uint32_t named = 0;
    const Vocabulary::Mnemonic* mnemonic = Vocabulary::NameOf(opcode, 0, named);
    return mnemonic != nullptr ? std::string(mnemonic->text) : "opcode " + std::to_string(opcode);
}

// Thrown by the Builder's checks and caught in Build, so it does not reach callers of the public
// functions.
struct BuildError
{
    std::string text;
};

// Holds the state of one build. Run moves the finished program out, so an instance serves for a
// single call.
class Builder
{
public:
    explicit Builder(std::vector<Item> items)
        : m_Items(std::move(items)), m_Program(std::make_shared<Program>())
    {
    }

    // Declarations are read over all items first, because repeated ones can still raise a size and
    // operands need the final value. Layout must come before SizeMacroArguments, which needs to
    // know which macro holds an instruction, and both before Operands, which needs macro slots and
    // function constructs.
    std::shared_ptr<Program> Run()
    {
        Header();
        for (std::size_t i = 0; i < m_Items.size(); ++i)
            Declaration(i);
        Layout();
        SizeMacroArguments();
        for (const Body& body : m_Bodies)
            Structure(body);
        // The code vector no longer grows here, so the Instr references that Operands and Special
        // hold stay valid.
        for (std::size_t pc = 0; pc < m_Program->code.size(); ++pc)
            Operands(static_cast<std::uint32_t>(pc));
        Finish();
        return std::move(m_Program);
    }

private:
    // A run of program counters with both ends included. For a function or macro, `first` is the
    // instruction after the opening one.
    struct Body
    {
        std::uint32_t construct; // the function or macro, or kNoConstruct for the main program
        std::uint32_t first;
        std::uint32_t last; // the body's end instruction
        std::uint32_t macroLabel;
    };
    // Means no construct; Structure's lookups return it when no matching block is open.
    static constexpr std::uint32_t kNoConstruct = 0xFFFFFFFFu;
    // Marks instructions outside macros in m_MacroOf and bodies that are not macros.
    static constexpr std::uint32_t kNoMacro = 0xFFFFFFFFu;

    // The construct is known after Layout; the counts and slots become valid only after
    // SizeMacroArguments.
    struct Macro
    {
        std::uint32_t construct = 0;
        std::uint32_t inputSlot = 0, nInputs = 0;
        std::uint32_t outputSlot = 0, nOutputs = 0;
    };

    // Positions in this vector are the item numbers that error messages show.
    std::vector<Item> m_Items;
    std::shared_ptr<Program> m_Program;
    std::size_t m_Header = 0;
    // Declared values by literal number. A literal gets a register slot only when an operand reads
    // it.
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> m_Literals;
    // The largest size declared for each array number.
    std::map<std::uint32_t, std::uint32_t> m_IndexedTempSizes;
    std::map<std::uint32_t, std::uint32_t> m_ConstantBuffers;
    // UAV ids declared with private access; Special uses them to choose the memory space.
    std::set<std::uint32_t> m_PrivateIds;
    std::vector<Body> m_Bodies;
    // Runs parallel to the program's code, as does m_MacroOf; Emit extends all three together.
    std::vector<std::uint32_t> m_ItemOf;                // pc to item
    std::vector<std::uint32_t> m_MacroOf;               // pc to the label of the macro whose body holds it
    std::map<std::uint32_t, std::uint32_t> m_Functions; // label to construct
    std::map<std::uint32_t, Macro> m_Macros;
    // Filled on first use, so registers that are declared but not used take no space in the
    // register file.
    std::map<std::uint32_t, std::uint32_t> m_TempSlots, m_LiteralSlots, m_ThreadIdSlots, m_IndexedTempSlots;
    // Keyed by buffer number and entry index.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_ConstantSlots;
    // The optional tells a program without a declaration from one that declares an empty list.
    std::optional<std::vector<std::uint32_t>> m_ImmediateConstants;
    std::optional<std::uint32_t> m_ImmediateConstantSlot; // the first of one slot per entry
    // Slots that must start at zero in each group; Finish copies them to the program.
    std::vector<std::uint32_t> m_WorkItemSlots;

    // Does not return, which lets value-returning functions such as PlainSlot end in a call to it.
    // The header is named separately because it is not an instruction with a mnemonic.
    [[noreturn]] void Fail(std::size_t item, const std::string& text)
    {
        const Item& it = m_Items[item];
        const std::string what = it.kind == Item::Kind::Header ? "header" : NameOf(it.Opcode());
        throw BuildError{"item " + std::to_string(item) + " (" + what + "): " + text};
    }

    // Register slots are bounded, so that no declaration can make a group's register file unbounded.
    static constexpr std::uint32_t kMaxSlots = 1u << 18;
    // Limits one array; kMaxSlots limits their sum. Four arrays of 65536 registers would need
    // 262144 slots, the whole bound, and since two slots are taken from the start the fourth one
    // fails in NewSlot.
    static constexpr std::uint32_t kMaxArray = 1u << 16;
    // As many entries as one constant buffer holds: each entry is a register in every work-item's lane.
    static constexpr std::uint32_t kMaxImmediateConstants = 4096;

    // A slot is one register of four rows. Slots 0 and 1 are the constant zeros and ones, so the
    // first one handed out is 2, with rows 8 to 11. The bound also keeps slot * 4 far from
    // overflowing.
    std::uint32_t NewSlot()
    {
        if (m_Program->slotCount >= kMaxSlots)
            throw BuildError{"the program needs more than " + std::to_string(kMaxSlots) + " registers"};
        return m_Program->slotCount++;
    }
    // Reserves n slots in a row and returns the first. They are consecutive because nothing else
    // allocates during the loop. With n = 0 nothing is reserved and the result is merely the next
    // free number, so it must not be used as a register.
    std::uint32_t WorkItemSlots(std::uint32_t n)
    {
        const std::uint32_t first = m_Program->slotCount;
        for (std::uint32_t i = 0; i < n; ++i)
            m_WorkItemSlots.push_back(NewSlot());
        return first;
    }

    // ------------------------------------------------------------------------------------------------------
    // Header and declarations

    void Header()
    {
        const auto header = std::find_if(m_Items.begin(), m_Items.end(),
                                         [](const Item& item) { return item.kind == Item::Kind::Header; });
        m_Header = static_cast<std::size_t>(header - m_Items.begin());
        // The version token packs the kind in bits 16 to 23, the major version in bits 8 to 15 and
        // the minor in bits 0 to 7: 0x00030201 splits into 3, 2 and 1.
        const std::uint32_t kind = (header->versionToken >> 16) & 0xFF;
        if (kind != static_cast<std::uint32_t>(ShaderKind::Compute))
            Fail(m_Header, "only compute kernels run on this device");
        m_Program->info.shaderKind = ShaderKind::Compute;
        m_Program->info.majorVersion = (header->versionToken >> 8) & 0xFF;
        m_Program->info.minorVersion = header->versionToken & 0xFF;
    }

    // A trailing word that the item lacks reads as 0, so callers need no length check.
    static std::uint32_t Trailing(const Item& item, std::size_t i)
    {
        return i < item.trailing.size() ? item.trailing[i] : 0;
    }

    // Collects one declaration into the program info or the builder's tables; other items pass
    // through untouched. No register slots are given out here.
    void Declaration(std::size_t i)
    {
        const Item& item = m_Items[i];
        if (item.kind == Item::Kind::Header || !IsDeclaration(item.Opcode()))
            return;
        ProgramInfo& info = m_Program->info;
        const std::uint32_t op = item.Opcode();
        const std::uint32_t controls = OpcodeField::Controls(item.opcodeToken);
        switch (op)
        {
        case 121: // dcl_literal
            return Literal(i);
        case 119: // dcl_indexed_temp_array
        case 118: // dcl_cb
        {
            const std::uint32_t type = op == 119 ? g_IndexedTemp : g_ConstBuffer;
            // On a constant buffer declaration, a primary modifier means that the program's own
            // constants follow.
            if (item.HasPrimaryModifier() && op == Op::ConstantBuffer)
                return ImmediateConstants(i);
            if (item.HasPrimaryModifier())
                Fail(i, "an array declaration takes no modifier");
            // The size is carried as the immediate index of the single operand, so x0[8] declares
            // eight registers.
            if (item.sources.size() != 1 || Type(item.sources[0].token) != type ||
                !item.sources[0].HasImmediate())
                Fail(i, "declares no register of its kind with a size");
            // Checked here, before IndexedTempBase could reserve that many slots.
            if (op == 119 && item.sources[0].immediate > kMaxArray)
                Fail(i, "declares an array of more than " + std::to_string(kMaxArray) + " registers");
            auto& sizes = op == 119 ? m_IndexedTempSizes : m_ConstantBuffers;
            // A first declaration creates the entry with 0 and a repeated one can only raise it:
            // sizes 4, 8 and 6 leave 8.
            std::uint32_t& size = sizes[Number(item.sources[0].token)];
            size = std::max(size, item.sources[0].immediate);
            return;
        }
        case 262: // dcl_lds: every id addresses the one local memory
            // The largest declaration wins; sizes are not added up.
            info.localMemoryBytes = std::max(info.localMemoryBytes, Trailing(item, 0));
            return;
        case 424: // dcl_typeless_uav
        case 423: // dcl_typed_uav
        {
            UavDeclaration uav;
            // Bits 16 to 25 hold the id and bits 26 and 27 the access. Special takes the id of an
            // access instruction from the same bits, so the two must agree.
            uav.id = (item.opcodeToken >> 16) & 0x3FF;
            uav.access = static_cast<UavAccess>((item.opcodeToken >> 26) & 3);
            uav.form = op == 424 ? UavDeclaration::Form::Typeless : UavDeclaration::Form::Typed;
            // A typed declaration has no stride or size, so both stay 0.
            uav.stride = op == 424 ? Trailing(item, 0) : 0;
            uav.size = op == 424 ? Trailing(item, 1) : 0;
            AddUav(i, uav);
            if (uav.access == UavAccess::Private)
                PrivateUav(uav.id, uav.size);
            return;
        }
        case 222:
        case 230:
        case 221:
        case 223:
        {
            UavDeclaration uav;
            // These older forms carry the id in the control field instead.
            uav.id = controls;
            uav.form = op == 222   ? UavDeclaration::Form::Raw
                       : op == 230 ? UavDeclaration::Form::Arena
                       : op == 221 ? UavDeclaration::Form::Plain
                                   : UavDeclaration::Form::Struct;
            AddUav(i, uav);
            return;
        }
        case 128: // dcl_resource
            // The resource id is in bits 16 to 23, and the field beside it in bits 24 to 27.
            info.resources.push_back({(item.opcodeToken >> 16) & 0xFF, (item.opcodeToken >> 24) & 0xF});
            return;
        case 212: // dcl_num_thread_per_group
        {
            // Dimensions that are left out count as 1, so a single value of 64 declares 64 x 1 x
            // 1. The comparison below is made after this filling in.
            std::array<std::uint32_t, 3> size{1, 1, 1};
            for (std::size_t d = 0; d < 3 && d < item.trailing.size(); ++d)
                size[d] = item.trailing[d];
            if (info.threadGroupSize && *info.threadGroupSize != size)
                Fail(i, "declares another work-group size than before");
            info.threadGroupSize = size;
            return;
        }
        case 352: // dcl_max_thread_per_group
            // Several declarations combine to the smallest one. The all-ones start value lets the
            // first declaration through unchanged.
            info.maxThreadsPerGroup =
                std::min(info.maxThreadsPerGroup.value_or(0xFFFFFFFFu), Trailing(item, 0));
            return;
        case 125:
        case 126:
            // Fail does not return, so control cannot fall into the next case.
            Fail(i, "compute kernels have no input or output registers");
        case 214:
        case 263:
            Fail(i, "local memory of this form is not supported");
        default: // wave size, global flags, per-thread local memory and the like do not change a run
            return;
        }
    }

    // Records the four values, with missing ones as 0. Declaring the same literal twice is
    // accepted when the values agree.
    void Literal(std::size_t i)
    {
        const Item& item = m_Items[i];
        if (item.sources.size() != 1 || Type(item.sources[0].token) != g_Literal)
            Fail(i, "declares no literal register");
        const std::uint32_t number = Number(item.sources[0].token);
        const std::array<std::uint32_t, 4> values{Trailing(item, 0), Trailing(item, 1), Trailing(item, 2),
                                                  Trailing(item, 3)};
        // emplace leaves an existing entry alone, so it->second is the earlier declaration when
        // bNew is false.
        const auto [it, bNew] = m_Literals.emplace(number, values);
        if (!bNew && it->second != values)
            Fail(i, "declares l" + std::to_string(number) + " again with other values");
    }

    // dcl_cb_icb: the program's own constants, read as icb0. A repeated declaration must agree.
    void ImmediateConstants(std::size_t i)
    {
        const Item& item = m_Items[i];
        // The primary modifier gives the number of values, so a shorter list means the declaration
        // is incomplete.
        if (item.primaryLiterals.size() != item.primaryModifier)
            Fail(i, "holds fewer values than it counts");
        // The limit counts entries of four values, hence at most 16384 values.
        if (item.primaryLiterals.size() > std::size_t(4) * kMaxImmediateConstants)
            Fail(i, "declares more than " + std::to_string(kMaxImmediateConstants) + " entries");
        if (m_ImmediateConstants && *m_ImmediateConstants != item.primaryLiterals)
            Fail(i, "declares the immediate constants again with other values");
        m_ImmediateConstants = item.primaryLiterals;
    }

    // One UAV id names one view: a declaration of it in another form than before is no program, as a
    // device compiler refuses it. The same declaration again is allowed.
    void AddUav(std::size_t i, const UavDeclaration& uav)
    {
        // Only the form is compared. A repeat in the same form is appended again, so info.uavs can
        // hold one id more than once.
        for (const UavDeclaration& known : m_Program->info.uavs)
            if (known.id == uav.id && known.form != uav.form)
                Fail(i, "declares UAV " + std::to_string(uav.id) + " again in another form");
        m_Program->info.uavs.push_back(uav);
    }

    // Keeps one entry per id with the largest size, since several declarations of an id share the
    // same private memory.
    void PrivateUav(std::uint32_t id, std::uint32_t size)
    {
        m_PrivateIds.insert(id);
        for (auto& [known, bytes] : m_Program->privateUavs)
            if (known == id)
            {
                bytes = std::max(bytes, size);
                return;
            }
        m_Program->privateUavs.emplace_back(id, size);
    }

    // ------------------------------------------------------------------------------------------------------
    // Bodies: the main program, functions and macros, each a run of instructions

    std::uint32_t NewConstruct(Kind kind, std::uint32_t start)
    {
        // Returns an index, not a reference, because adding further constructs can move the
        // vector's elements. Structure sets `end` for blocks, and Layout for functions and macros.
        Construct construct;
        construct.kind = kind;
        construct.start = start;
        m_Program->constructs.push_back(construct);
        return static_cast<std::uint32_t>(m_Program->constructs.size() - 1);
    }

    // Appends to the code, m_ItemOf and m_MacroOf together, so one program counter indexes all
    // three. Layout overwrites the macro entry for instructions inside a macro body.
    std::uint32_t Emit(std::size_t item)
    {
        Instr instr;
        instr.opcode = m_Items[item].Opcode();
        instr.item = static_cast<std::uint32_t>(item);
        m_Program->code.push_back(instr);
        m_ItemOf.push_back(static_cast<std::uint32_t>(item));
        m_MacroOf.push_back(kNoMacro);
        return static_cast<std::uint32_t>(m_Program->code.size() - 1);
    }

    // Walks the items once as a small state machine, emits each instruction and records where
    // bodies begin and end. It also finds the program's entry and the labels of functions and
    // macros, so calls may refer to bodies defined further on.
    void Layout()
    {
        enum class Where
        {
            Outside,
            Main,
            Function,
            Macro
        };
        Where where = Where::Outside;
        // The state to return to after a macro's mend.
        Where beforeMacro = Where::Outside;
        bool bMainSeen = false;
        bool bEnded = false;
        Body body{};
        for (std::size_t i = 0; i < m_Items.size() && !bEnded; ++i)
        {
            const Item& item = m_Items[i];
            if (item.kind == Item::Kind::Header)
            {
                where = Where::Main;
                bMainSeen = true;
                // The main program starts at the next instruction to be emitted, and `last` is
                // filled in at its end.
                body = {kNoConstruct, static_cast<std::uint32_t>(m_Program->code.size()), 0, kNoMacro};
                continue;
            }
            const std::uint32_t op = item.Opcode();
            if (op == Op::Comment || IsDeclaration(op))
                continue;
            // Emitted before the state is checked, so pc is also the position of body-opening and
            // body-closing instructions, which have handlers of their own.
            const std::uint32_t pc = Emit(i);
            // A function's label is a trailing word, a macro's is in the control field. For other
            // opcodes the value is not used.
            const std::uint32_t label =
                op == Op::Func ? Trailing(item, 0) : OpcodeField::Controls(item.opcodeToken);
            switch (where)
            {
            case Where::Outside:
                if (op == Op::Func)
                {
                    if (m_Functions.count(label) != 0)
                        Fail(i, "defines function " + std::to_string(label) + " twice");
                    // The body begins after the func instruction, while the construct's start is
                    // the func itself.
                    body = {NewConstruct(Kind::Function, pc), pc + 1, 0, kNoMacro};
                    m_Functions[label] = body.construct;
                    where = Where::Function;
                }
                else if (op == Op::MacroDef)
                {
                    if (m_Macros.count(label) != 0)
                        Fail(i, "defines macro " + std::to_string(label) + " twice");
                    body = {NewConstruct(Kind::Macro, pc), pc + 1, 0, label};
                    // Creates the macro's entry; its argument counts stay 0 until
                    // SizeMacroArguments.
                    m_Macros[label].construct = body.construct;
                    beforeMacro = where;
                    where = Where::Macro;
                }
                else if (op == Op::End)
                    bEnded = true;
                else
                    Fail(i, "stands outside the main program and every function");
                break;
            case Where::Main:
                if (op == Op::Func || op == Op::MacroDef)
                    Fail(i, "begins inside the main program, which has no endmain");
                // Main may finish with endmain, after which functions and macros can follow, or
                // with end, which also stops the walk.
                if (op == Op::EndMain || op == Op::End)
                {
                    body.last = pc;
                    m_Bodies.push_back(body);
                    m_Program->entry = body.first;
                    where = Where::Outside;
                    bEnded = op == Op::End;
                }
                break;
            case Where::Function:
            case Where::Macro:
                // back() is the instruction just emitted, so the closing mend is tagged too, but
                // the opening macro instruction is not.
                if (where == Where::Macro)
                    m_MacroOf.back() = body.macroLabel;
                // Bodies do not nest: no body may open inside a function or macro, and each must
                // close with its own kind of end instruction.
                if (op == Op::Func || op == Op::MacroDef || op == Op::EndMain || op == Op::End ||
                    (op == Op::EndFunc && where == Where::Macro) ||
                    (op == Op::MacroEnd && where == Where::Function))
                    Fail(i, "does not belong inside a " +
                                std::string(where == Where::Macro ? "macro" : "function"));
                if (op == Op::EndFunc || op == Op::MacroEnd)
                {
                    body.last = pc;
                    // ConstructEndingAt later finds the construct by this program counter.
                    m_Program->constructs[body.construct].end = pc;
                    m_Bodies.push_back(body);
                    where = where == Where::Macro ? beforeMacro : Where::Outside;
                }
                break;
            }
            // Macros may be defined ahead of the header. Their opening changes the state, so this
            // test passes, and the mend that restores it is exempt.
            if (!bMainSeen && where == Where::Outside && op != Op::MacroEnd)
                Fail(i, "stands before the header");
        }
        // The items may run out after a closed body, without a final end, as long as the main
        // program was seen.
        if (where != Where::Outside || !bMainSeen)
            throw BuildError{"the program ends inside a body: it lacks its endmain, endfunc, mend or end"};
    }

    // ------------------------------------------------------------------------------------------------------
    // Structured flow control inside each body

    void Structure(const Body& body)
    {
        // Indices of the blocks open at this point, innermost last.
        std::vector<std::uint32_t> open;
        // Gives the innermost open block if it has the wanted kind. It does not search outward, so
        // an endloop cannot close a loop while an if inside it is still open.
        const auto top = [&](Kind kind) -> std::uint32_t
        {
            if (open.empty() || m_Program->constructs[open.back()].kind != kind)
                return kNoConstruct;
            return open.back();
        };
        // Includes the body's end instruction, where blocks left open are detected.
        for (std::uint32_t pc = body.first; pc <= body.last; ++pc)
        {
            Instr& instr = m_Program->code[pc];
            const std::size_t item = m_ItemOf[pc];
            const std::uint32_t op = instr.opcode;
            if (IsIf(op) || op == Op::WhileLoop || op == Op::Switch)
            {
                // From here on the instruction refers to its construct by index; the matching
                // else, case and end instructions get the same one.
                instr.a = NewConstruct(IsIf(op)              ? Kind::If
                                       : op == Op::WhileLoop ? Kind::Loop
                                                             : Kind::Switch,
                                       pc);
                open.push_back(instr.a);
            }
            else if (op == Op::Else || op == Op::EndIf)
            {
                instr.a = top(Kind::If);
                // A middle of 0 can stand for no else, because an else has its if before it and so
                // cannot be at program counter 0. A second else finds it already set.
                if (instr.a == kNoConstruct || (op == Op::Else && m_Program->constructs[instr.a].middle != 0))
                    Fail(item, "has no if to belong to");
                (op == Op::Else ? m_Program->constructs[instr.a].middle
                                : m_Program->constructs[instr.a].end) = pc;
                // An else leaves the block open for its endif.
                if (op == Op::EndIf)
                    open.pop_back();
            }
            else if (op == Op::EndLoop || op == Op::EndSwitch)
            {
                instr.a = top(op == Op::EndLoop ? Kind::Loop : Kind::Switch);
                if (instr.a == kNoConstruct)
                    Fail(item, "closes no open block of its kind");
                m_Program->constructs[instr.a].end = pc;
                open.pop_back();
            }
            else if (op == Op::Case || op == Op::Default)
                CaseLabel(item, pc, top(Kind::Switch));
            else if (IsBreak(op) || IsContinue(op))
            {
                instr.a = kNoConstruct;
                // Searches from the innermost block outward, passing over ifs, and for a continue
                // over switches as well. A continue in a switch inside a loop therefore skips the
                // switch and gets the loop.
                for (std::size_t k = open.size(); k-- > 0 && instr.a == kNoConstruct;)
                {
                    const Kind kind = m_Program->constructs[open[k]].kind;
                    if (kind == Kind::Loop || (kind == Kind::Switch && IsBreak(op)))
                        instr.a = open[k];
                }
                if (instr.a == kNoConstruct)
                    Fail(item, IsBreak(op) ? "stands in no loop or switch" : "stands in no loop");
            }
            else if (IsBodyEnd(op) && !open.empty())
                Fail(m_ItemOf[m_Program->constructs[open.back()].start],
                     "is not closed before its body ends");
            // These conditional forms keep their control bits in b for the handler; a case label
            // uses b for its value instead.
            if (op == Op::IfC || op == Op::BreakC || op == Op::ContinueC)
                instr.b = OpcodeField::Controls(m_Items[item].opcodeToken);
        }
    }

    // Registers a case or default label with its switch.
    void CaseLabel(std::size_t item, std::uint32_t pc, std::uint32_t construct)
    {
        if (construct == kNoConstruct)
            Fail(item, "stands in no switch");
        Construct& sw = m_Program->constructs[construct];
        Instr& instr = m_Program->code[pc];
        instr.a = construct;
        // The label's position among all labels, default included. For case 5, default, case 9 the
        // last label gets c = 2, although its value is at index 1 of caseValues, which leaves the
        // default out. The two lists must not be indexed alike.
        instr.c = static_cast<std::uint32_t>(sw.cases.size());
        sw.cases.push_back(pc);
        if (instr.opcode == Op::Default)
        {
            // The label was pushed just above, so it has to be left out of its own comparison.
            for (std::uint32_t label : sw.cases)
                if (label != pc && m_Program->code[label].opcode == Op::Default)
                    Fail(item, "is the second default of its switch");
            return;
        }
        instr.b = Trailing(m_Items[item], 0);
        sw.caseValues.push_back(instr.b);
    }

    // ------------------------------------------------------------------------------------------------------
    // Operands

    std::uint32_t SlotOf(std::map<std::uint32_t, std::uint32_t>& slots, std::uint32_t key, bool bWorkItem)
    {
        const auto found = slots.find(key);
        if (found != slots.end())
            return found->second;
        const std::uint32_t slot = bWorkItem ? WorkItemSlots(1) : NewSlot();
        slots.emplace(key, slot);
        return slot;
    }

    // The slot that holds a register read without an index; false for a type that needs one.
    std::uint32_t PlainSlot(std::size_t item, std::uint32_t pc, std::uint32_t token)
    {
        const std::uint32_t type = Type(token), number = Number(token);
        if (type == g_Temp)
        {
            // Internal temporaries are registers of their own beside the numbered ones.
            const std::uint32_t key = (token & InternalTemp) != 0 ? number | (NumberMask + 1) : number;
            // Setting the bit above NumberMask gives an internal temporary a different key from
            // the numbered one, so the two do not share a slot.
            return SlotOf(m_TempSlots, key, true);
        }
        if (type == g_Literal)
        {
            const auto literal = m_Literals.find(number);
            if (literal == m_Literals.end())
                Fail(item, "reads l" + std::to_string(number) + ", which no dcl_literal declares");
            // Has to be asked before SlotOf, which inserts the key; asked afterwards, the slot
            // would get no fill and the register no values.
            const bool bNew = m_LiteralSlots.count(number) == 0;
            const std::uint32_t slot = SlotOf(m_LiteralSlots, number, false);
            if (bNew)
                m_Program->uniformSlots.push_back(
                    {SlotFill::Kind::Literal, slot, number, 0, literal->second});
            return slot;
        }
        if (type >= g_FirstThreadId && type <= g_LastThreadId)
        {
            // The same order matters here: the fill is added once, when the slot is new.
            const bool bNew = m_ThreadIdSlots.count(type) == 0;
            const std::uint32_t slot = SlotOf(m_ThreadIdSlots, type, false);
            if (bNew)
                m_Program->threadIdSlots.push_back({SlotFill::Kind::ThreadId, slot, type, 0, {}});
            return slot;
        }
        if (type == g_InputArg || type == g_OutputArg)
            return ArgumentSlot(item, pc, type, number);
        Fail(item,
             "register type " + std::string(TextForms::RegisterPrefix(type)) + " is not available here");
    }

    // Maps a macro argument to its slot. Arguments are consecutive, so with inputSlot 10 the input
    // argument 2 is slot 12.
    std::uint32_t ArgumentSlot(std::size_t item, std::uint32_t pc, std::uint32_t type, std::uint32_t number)
    {
        if (m_MacroOf[pc] == kNoMacro)
            Fail(item, "reads a macro argument outside a macro");
        const Macro& macro = m_Macros[m_MacroOf[pc]];
        const std::uint32_t count = type == g_InputArg ? macro.nInputs : macro.nOutputs;
        // SizeMacroArguments counts arguments named as operands, so one named solely as an index
        // register can still lie beyond the count.
        if (number >= count)
            Fail(item, "names macro argument " + std::to_string(number) + " of " + std::to_string(count));
        return (type == g_InputArg ? macro.inputSlot : macro.outputSlot) + number;
    }

    // A constant buffer entry read without an index register is copied into a register once per
    // launch. Instructions that read the same entry share that slot.
    std::uint32_t ConstantSlot(std::uint32_t number, std::uint32_t index)
    {
        const auto key = std::make_pair(number, index);
        const auto found = m_ConstantSlots.find(key);
        if (found != m_ConstantSlots.end())
            return found->second;
        const std::uint32_t slot = NewSlot();
        m_ConstantSlots.emplace(key, slot);
        m_Program->uniformSlots.push_back({SlotFill::Kind::ConstantEntry, slot, number, index, {}});
        return slot;
    }

    // Resolves the register added to an immediate index, to the single row that holds the chosen
    // component.
    IndexRef IndexRegister(std::size_t item, std::uint32_t pc, const Operand& operand)
    {
        if (!operand.HasIndexRegister())
            return {};
        // Component x unless a modifier selects another one.
        std::uint32_t selector = 0;
        if (operand.IndexHasModifier())
        {
            // Refuses negation, bits above the swizzle, and selectors 4 and 5, which mean
            // constants. Only the first swizzle position is used as the selector.
            if ((operand.indexModifier & 0xFFFF8888u) != 0 || (operand.indexModifier & 7u) > 3)
                Fail(item, "an index register takes a plain component");
            selector = operand.indexModifier & 7u;
        }
        if ((operand.indexToken & ~(NumberMask | TypeMask << TypeShift | ModifierPresent | InternalTemp)) !=
            0)
            Fail(item, "an index register carries flags of its own");
        // Component y of slot 6 is row 6 * 4 + 1 = 25.
        return {true, PlainSlot(item, pc, operand.indexToken) * 4 + selector};
    }

    void CheckAddressing(std::size_t item, const Operand& operand)
    {
        const std::uint32_t addressing = Addressing(operand.token);
        if (addressing == Relative || addressing == 3 || (operand.token & (Dimension | Extended)) != 0 ||
            ((operand.token >> ReservedShift) & ReservedMask) != 0)
            Fail(item, "an operand uses an addressing form the device does not have");
    }

    // Resolves an operand in one of two ways. Without an index register it becomes four fixed
    // rows; with one, the element is known only at run time, so the base, size, selectors and
    // index row are stored for the handler.
    SourceRef Source(std::size_t item, std::uint32_t pc, const Operand& operand, ValueKind kind)
    {
        CheckAddressing(item, operand);
        SourceRef source;
        std::uint32_t modifier = 0x3210u;
        if (operand.HasModifier())
        {
            modifier = operand.modifier;
            // Only the four swizzle nibbles in bits 0 to 15 and the abs flag in bit 20 are
            // accepted.
            if ((modifier & ~(0xFFFFu | 1u << 20)) != 0)
                Fail(item, "a source modifier other than negate and abs is not supported");
            source.bAbs = (modifier & (1u << 20)) != 0;
            for (int c = 0; c < 4; ++c)
            {
                // In a swizzle nibble, the low three bits select and the top bit negates. In
                // 0x3290 the second nibble is 9, binary 1001, so component y reads y negated and
                // `negate` becomes 2.
                source.negate |= static_cast<std::uint8_t>(((modifier >> (4 * c + 3)) & 1u) << c);
                source.selectors[c] = static_cast<std::uint8_t>((modifier >> (4 * c)) & 7u);
                if (source.selectors[c] > 5)
                    Fail(item, "a swizzle selects no component");
            }
            // Kinds Raw and Int64 refuse negate and abs; a plain swizzle is still allowed for
            // them.
            if ((source.negate != 0 || source.bAbs) && (kind == ValueKind::Raw || kind == ValueKind::Int64))
                Fail(item, "takes no source modifiers");
        }
        else
            source.selectors = {0, 1, 2, 3};
        const std::uint32_t type = Type(operand.token), number = Number(operand.token);
        const IndexRef index = IndexRegister(item, pc, operand);
        std::uint32_t slot = 0;
        bool bZero = false;
        if (type == g_ImmediateConstants)
        {
            if (!m_ImmediateConstants)
                Fail(item, "reads icb" + std::to_string(number) + ", which no dcl_cb_icb declares");
            if (number != 0)
                Fail(item, "reads icb" + std::to_string(number) + ", but a program has only icb0");
            if (!operand.HasImmediate() && !index.bPresent)
                Fail(item, "reads icb0 without an index");
            // A missing immediate counts as 0, so an index register alone is enough.
            const std::uint32_t immediate = operand.HasImmediate() ? operand.immediate : 0;
            // The first read of icb0, indexed or not, puts all of its entries into registers.
            const std::uint32_t base = ImmediateConstantBase();
            const std::uint32_t entries = ImmediateConstantEntries();
            if (index.bPresent)
            {
                // Read like an indexed temporary whose elements the launch fills once.
                source.kind = SourceRef::Kind::IndexedTemp;
                source.slot = base;
                source.arraySize = entries;
                source.immediate = immediate;
                source.index = index;
                source.bPlain = false;
                return source;
            }
            // May point past the constants, but then bZero keeps the rows below from using it.
            // Five values make two entries, so icb0[2] reads zeros.
            slot = base + immediate;
            bZero = immediate >= entries; // an entry past the constants reads as zeros
        }
        else if (type == g_ConstBuffer || type == g_IndexedTemp)
        {
            if (!operand.HasImmediate() && !index.bPresent)
                Fail(item, "reads " + std::string(TextForms::RegisterPrefix(type)) + " without an index");
            if (type == g_IndexedTemp && m_IndexedTempSizes.count(number) == 0)
                Fail(item, "reads x" + std::to_string(number) + ", which no dcl_indexed_temp_array declares");
            const std::uint32_t immediate = operand.HasImmediate() ? operand.immediate : 0;
            if (index.bPresent)
            {
                // An indexed constant buffer is identified by its number, an indexed array by the
                // slot of its element 0 and its size. `rows` stays unset for both, and the
                // selectors pick the components.
                source.kind =
                    type == g_ConstBuffer ? SourceRef::Kind::ConstantBuffer : SourceRef::Kind::IndexedTemp;
                source.number = number;
                source.immediate = immediate;
                source.index = index;
                if (type == g_IndexedTemp)
                {
                    source.slot = IndexedTempBase(number);
                    source.arraySize = m_IndexedTempSizes[number];
                }
                source.bPlain = false;
                return source;
            }
            if (type == g_ConstBuffer)
                slot = ConstantSlot(number, immediate);
            else if (immediate < m_IndexedTempSizes[number])
                slot = IndexedTempBase(number) + immediate;
            else
                bZero = true; // an element past the array reads as zeros
        }
        else
        {
            if (operand.HasImmediate() || index.bPresent)
                Fail(item, "indexes a register that is not indexed");
            slot = PlainSlot(item, pc, operand.token);
        }
        for (int c = 0; c < 4; ++c)
        {
            const std::uint8_t selector = source.selectors[c];
            // Slot 2 with swizzle x, 0, 1, w gives rows 8, 0, 4 and 11. One row each is enough for
            // the constants because every lane in it holds the same value.
            source.rows[c] = selector == 4 || bZero ? g_ZeroRow
                             : selector == 5        ? g_OneRow
                                                    : slot * 4 + selector;
        }
        source.bPlain = source.negate == 0 && !source.bAbs;
        return source;
    }

    // Rounds up to whole entries, so five values make two. Call it only when the constants are
    // declared.
    std::uint32_t ImmediateConstantEntries() const
    {
        return static_cast<std::uint32_t>((m_ImmediateConstants->size() + 3) / 4);
    }

    // Gives each entry a slot on the first call and returns the same base afterwards. The slots
    // are consecutive, which indexed reads depend on, so nothing else may allocate inside the
    // loop.
    std::uint32_t ImmediateConstantBase()
    {
        if (m_ImmediateConstantSlot)
            return *m_ImmediateConstantSlot;
        const std::vector<std::uint32_t>& values = *m_ImmediateConstants;
        const std::uint32_t base = m_Program->slotCount;
        for (std::uint32_t entry = 0; entry < ImmediateConstantEntries(); ++entry)
        {
            // Uses NewSlot rather than WorkItemSlots, because the launch fills these registers
            // once and they must not be zeroed for each group.
            SlotFill fill{SlotFill::Kind::Literal, NewSlot(), 0, 0, {}};
            const std::size_t first = std::size_t{entry} * 4;
            // The last entry may be short; components without a value keep the 0 they were
            // initialised with.
            for (std::size_t c = 0; c < 4 && first + c < values.size(); ++c)
                fill.values[c] = values[first + c];
            m_Program->uniformSlots.push_back(fill);
        }
        m_ImmediateConstantSlot = base;
        return base;
    }

    // Reserves the whole array when it is first used, at its final size, since Run has read the
    // declarations by then. Elements occupy consecutive slots.
    std::uint32_t IndexedTempBase(std::uint32_t number)
    {
        const auto found = m_IndexedTempSlots.find(number);
        if (found != m_IndexedTempSlots.end())
            return found->second;
        const std::uint32_t base = WorkItemSlots(m_IndexedTempSizes[number]);
        m_IndexedTempSlots.emplace(number, base);
        return base;
    }

    // Resolves where an instruction writes and which components. Without a modifier the default
    // mask writes all four.
    DestRef Dest(std::size_t item, std::uint32_t pc, const Operand& operand, bool bClampAllowed)
    {
        CheckAddressing(item, operand);
        DestRef dest;
        if (operand.HasModifier())
        {
            const std::uint32_t modifier = operand.modifier;
            // Bits 0 to 7 hold two bits per component and bit 8 the clamp; other bits are refused.
            if ((modifier & ~0x1FFu) != 0)
                Fail(item, "a destination modifier other than _clamp is not supported");
            dest.bClamp = (modifier & 0x100u) != 0;
            if (dest.bClamp && !bClampAllowed)
                Fail(item, "cannot clamp its result");
            // 0x45 splits into 1, 1, 0, 1: x, y and w are written and z is left alone. The codes 2
            // and 3 write a constant.
            for (int c = 0; c < 4; ++c)
                dest.write[c] = static_cast<std::uint8_t>((modifier >> (2 * c)) & 3u);
        }
        const std::uint32_t type = Type(operand.token), number = Number(operand.token);
        const IndexRef index = IndexRegister(item, pc, operand);
        if (type == g_Memory)
        {
            // The mask read above still counts: Load and Store consult it through Writes.
            dest.kind = DestRef::Kind::None;
            return dest;
        }
        if (type == g_IndexedTemp)
        {
            if (m_IndexedTempSizes.count(number) == 0)
                Fail(item,
                     "writes x" + std::to_string(number) + ", which no dcl_indexed_temp_array declares");
            const std::uint32_t immediate = operand.HasImmediate() ? operand.immediate : 0;
            const std::uint32_t size = m_IndexedTempSizes[number];
            if (index.bPresent)
            {
                // The element depends on a run-time index, so the bounds go along with the
                // instruction.
                dest.kind = DestRef::Kind::IndexedTemp;
                dest.slot = IndexedTempBase(number);
                dest.arraySize = size;
                dest.immediate = immediate;
                dest.index = index;
                return dest;
            }
            dest.kind =
                immediate < size ? DestRef::Kind::Rows : DestRef::Kind::None; // past the array: dropped
            dest.firstRow = (IndexedTempBase(number) + immediate) * 4;
            return dest;
        }
        // Registers such as literals, thread ids and macro inputs can be read but not written.
        if (type != g_Temp && type != g_OutputArg)
            Fail(item, "cannot write register type " + std::string(TextForms::RegisterPrefix(type)));
        if (operand.HasImmediate() || index.bPresent)
            Fail(item, "indexes a register that is not indexed");
        dest.kind = DestRef::Kind::Rows;
        dest.firstRow = PlainSlot(item, pc, operand.token) * 4;
        return dest;
    }

    // Completes one instruction: handler, sources, destination and the opcode's own fields.
    // Special comes last because its macro call check needs nSources.
    void Operands(std::uint32_t pc)
    {
        Instr& instr = m_Program->code[pc];
        const std::size_t itemIndex = m_ItemOf[pc];
        const Item& item = m_Items[itemIndex];
        const OpInfo& op = Ops()[instr.opcode];
        if (op.handler == nullptr)
            Fail(itemIndex, "is not an instruction this device executes");
        if (item.HasPrimaryModifier() || item.HasSecondaryModifier())
            Fail(itemIndex, "instruction modifiers are not supported");
        instr.handler = op.handler;
        // Checked before the loop, which writes into a fixed array of four.
        if (item.sources.size() > instr.sources.size())
            Fail(itemIndex, "has more sources than the device reads");
        instr.nSources = static_cast<std::uint32_t>(item.sources.size());
        for (std::size_t s = 0; s < item.sources.size(); ++s)
            instr.sources[s] = Source(itemIndex, pc, item.sources[s], op.kind);
        // An instruction without a destination keeps kind None and a mask that writes all
        // components, so a handler cannot learn from the mask that it was missing.
        if (item.bHasDest)
            instr.dest = Dest(itemIndex, pc, item.dest, op.bClampAllowed);
        // Compares source rows with destination rows, so both must be resolved first.
        instr.bWriteInPlace = WritesInPlace(instr);
        Special(itemIndex, pc, instr, item);
    }

    // Decides whether results can skip the intermediate copy. With r0 in rows 8 to 11, writing
    // r0.xy from r0.yx fails: component y would read row 8 after x has been written to it. Reading
    // r0.xy into r0.xy passes, since each component reads its own row before writing it.
    static bool WritesInPlace(const Instr& instr)
    {
        const DestRef& dest = instr.dest;
        if (dest.kind != DestRef::Kind::Rows || dest.bClamp)
            return false;
        // Codes 2 and 3 write constants, which a component-wise result does not supply.
        for (int c = 0; c < 4; ++c)
            if (dest.write[c] > 1)
                return false;
        for (std::uint32_t s = 0; s < instr.nSources; ++s)
        {
            const SourceRef& source = instr.sources[s];
            // An indexed source may hit the destination at run time, which cannot be ruled out
            // here.
            if (source.kind != SourceRef::Kind::Rows)
                return false;
            for (int written = 0; written < 4; ++written)
                for (int later = written + 1; later < 4; ++later)
                    if (dest.Writes(written) && dest.Writes(later) &&
                        source.rows[later] == dest.firstRow + static_cast<std::uint32_t>(written))
                        return false;
        }
        return true;
    }

    // Fills a, b, c and bAddress64, whose meaning depends on the opcode. Instructions outside
    // these groups keep what Structure stored.
    void Special(std::size_t itemIndex, std::uint32_t pc, Instr& instr, const Item& item)
    {
        const std::uint32_t op = instr.opcode;
        if (IsCall(op))
        {
            // The label is the first trailing word; the handler gets the index of the function's
            // construct instead.
            const auto function = m_Functions.find(Trailing(item, 0));
            if (function == m_Functions.end())
                Fail(itemIndex,
                     "calls function " + std::to_string(Trailing(item, 0)) + ", which the program lacks");
            instr.a = function->second;
        }
        if (op == Op::EndFunc || op == Op::MacroEnd)
            instr.a = ConstructEndingAt(pc);
        if (op == Op::MacroCall)
            MacroCall(itemIndex, pc, instr, item);
        if (IsUavOp(op))
        {
            instr.a = (item.opcodeToken >> 16) & 0x3FF;
            // Matches the Space values of the memory handlers: 1 is the private UAV, 0 global
            // memory.
            instr.b = m_PrivateIds.count(instr.a) != 0 ? 1 : 0;
            // Bit 29 selects 64-bit addresses, whose high word is then read from component y of
            // the address source.
            instr.bAddress64 = (item.opcodeToken & (1u << 29)) != 0;
        }
        if (IsLocalMemoryOp(op))
        {
            instr.b = 2;
            // Store needs this flag because a missing destination leaves a mask that would write
            // all four components.
            instr.c = item.bHasDest ? 0 : 1; // stores without a memory operand store component x
        }
        if (op == 134 || op == Op::Sample)
        {
            instr.a = (item.opcodeToken >> 16) & 0xFF;
            instr.c = (item.opcodeToken >> 24) & 0xF;
            // Sampler ids are collected with repeats; Finish sorts them and removes duplicates.
            if (op == Op::Sample)
                m_Program->info.samplers.push_back(instr.c);
        }
        if (op == 224 || op == 227)
            instr.a = (item.opcodeToken >> 16) & 0x3FF;
        if (op == Op::ImageSize || op == Op::BufferSize)
            instr.a = (item.opcodeToken >> 16) & 0xFF;
        if (op == Op::FirstBit)
        {
            instr.a = OpcodeField::Controls(item.opcodeToken);
            // The control bits must name one of the three forms that the handler knows, so that an
            // unknown one fails the build and not the launch.
            if (instr.a != g_FirstBitLow && instr.a != g_FirstBitHigh && instr.a != g_FirstBitSignedHigh)
                Fail(itemIndex, "names no first-bit search: _lo, _hi or _shi");
        }
    }

    // Searches for the function or macro whose end is at pc, so that its end instruction can refer
    // to it. Blocks such as ifs and loops are passed over by kind.
    std::uint32_t ConstructEndingAt(std::uint32_t pc) const
    {
        for (std::size_t c = 0; c < m_Program->constructs.size(); ++c)
        {
            const Construct& construct = m_Program->constructs[c];
            if ((construct.kind == Kind::Function || construct.kind == Kind::Macro) && construct.end == pc)
                return static_cast<std::uint32_t>(c);
        }
        return 0;
    }

    // A macro's inputs and outputs get slots of their own, sized by the widest call and use.
    void MacroCall(std::size_t itemIndex, std::uint32_t, Instr& instr, const Item& item)
    {
        const std::uint32_t label = OpcodeField::Controls(item.opcodeToken);
        const auto found = m_Macros.find(label);
        if (found == m_Macros.end())
            Fail(itemIndex, "calls macro " + std::to_string(label) + ", which the program lacks");
        // b and c are the first argument slots; further inputs follow b one by one.
        instr.a = found->second.construct;
        instr.b = found->second.inputSlot;
        instr.c = found->second.outputSlot;
        if (instr.nSources > found->second.nInputs || (item.bHasDest && found->second.nOutputs == 0))
            Fail(itemIndex, "passes more arguments than macro " + std::to_string(label) + " takes");
    }

    // Macro arguments are sized before any operand is resolved, from the registers the bodies name.
    void SizeMacroArguments()
    {
        for (std::size_t pc = 0; pc < m_Program->code.size(); ++pc)
        {
            const Item& item = m_Items[m_ItemOf[pc]];
            if (item.Opcode() == Op::MacroCall)
            {
                Macro& macro = m_Macros[OpcodeField::Controls(item.opcodeToken)];
                macro.nInputs =
                    std::max<std::uint32_t>(macro.nInputs, static_cast<std::uint32_t>(item.sources.size()));
                macro.nOutputs = std::max<std::uint32_t>(macro.nOutputs, item.bHasDest ? 1u : 0u);
            }
            if (m_MacroOf[pc] == kNoMacro)
                continue;
            Macro& macro = m_Macros[m_MacroOf[pc]];
            // An argument number is zero-based, so naming number n requires n + 1 slots.
            const auto note = [&](const Operand& operand)
            {
                const std::uint32_t type = Type(operand.token), number = Number(operand.token);
                if (type == g_InputArg)
                    macro.nInputs = std::max(macro.nInputs, number + 1);
                if (type == g_OutputArg)
                    macro.nOutputs = std::max(macro.nOutputs, number + 1);
            };
            if (item.bHasDest)
                note(item.dest);
            for (const Operand& source : item.sources)
                note(source);
        }
        // Slots are reserved after the whole scan, when the counts are final. At least one output
        // slot is taken, so outputSlot refers to a real register even for a macro without outputs.
        for (auto& [label, macro] : m_Macros)
        {
            macro.inputSlot = WorkItemSlots(macro.nInputs);
            macro.outputSlot = WorkItemSlots(std::max<std::uint32_t>(macro.nOutputs, 1));
        }
    }

    // Gathers what callers can ask about the program and hands over the list of slots to zero.
    void Finish()
    {
        ProgramInfo& info = m_Program->info;
        for (const auto& [number, size] : m_ConstantBuffers)
            info.constantBuffers.emplace_back(number, size);
        for (std::size_t pc = 0; pc < m_Program->code.size(); ++pc)
        {
            const Instr& instr = m_Program->code[pc];
            if (instr.opcode == Op::Func)
                info.functions.push_back(Trailing(m_Items[instr.item], 0));
            if (instr.opcode == Op::MacroDef)
                info.macros.push_back(OpcodeField::Controls(m_Items[instr.item].opcodeToken));
        }
        // entryCall is set only if the main program starts with an unconditional call; conditional
        // calls leave it unset.
        if (m_Program->entry < m_Program->code.size() && IsCall(m_Program->code[m_Program->entry].opcode) &&
            m_Program->code[m_Program->entry].opcode == Op::Call)
            info.entryCall = Trailing(m_Items[m_Program->code[m_Program->entry].item], 0);
        // The set removes repeats and keeps the opcodes in ascending order. It is filled from the
        // items, so it is not limited to the instructions Layout emitted.
        std::set<std::uint32_t> opcodes;
        for (const Item& item : m_Items)
            if (item.kind == Item::Kind::Instruction)
                opcodes.insert(item.Opcode());
        info.opcodes.assign(opcodes.begin(), opcodes.end());
        // unique removes only neighbouring duplicates, so the sort has to come first.
        std::sort(info.samplers.begin(), info.samplers.end());
        info.samplers.erase(std::unique(info.samplers.begin(), info.samplers.end()), info.samplers.end());
        m_Program->workItemSlots = m_WorkItemSlots;
    }
};
} // namespace

// Decodes and builds. On failure the log holds one line that names the item, and the program stays
// unset.
BuildResult Build(std::span<const Token> tokens)
{
    BuildResult result;
    DecodeResult decoded = DecodeTokens(tokens);
    if (!decoded.error.empty())
    {
        result.log = "item " + std::to_string(decoded.failedItem) + ": " + decoded.error + "\n";
        return result;
    }
    try
    {
        // The items are moved into the builder, so decoded.items must not be read after this.
        Builder builder(std::move(decoded.items));
        result.program = builder.Run();
    }
    catch (const BuildError& error)
    {
        // Only BuildError is turned into a log line; other exceptions, such as a failed
        // allocation, pass on to the caller.
        result.log = error.text + "\n";
    }
    return result;
}

// Assembles first, so errors in the text are reported by line, while errors found later by Build
// are reported by item number.
BuildResult BuildFromText(std::string_view text)
{
    const AssembleResult assembled = Assemble(text);
    if (!assembled.ok())
    {
        BuildResult result;
        result.log = "line " + std::to_string(assembled.error->line) + ": " + assembled.error->message + "\n";
        return result;
    }
    // The tokens are passed as a view into `assembled`, which lives until Build has returned.
    return Build(assembled.tokens);
}

// The reference points into the program and is valid only as long as the program exists.
const ProgramInfo& InfoOf(const Program& program)
{
    return program.info;
}

} // namespace StandIn::Machine
