/*
 * Translates a Program into shader-model-5 tokens in one pass over its statement tree, then puts
 * the declarations in front. Emit clears the temps, walks the main block, adds the stage's output
 * and a final ret, and lets Assemble join the parts. Instructions go through Add, which appends
 * tokens to m_Code and one role to m_Roles, so the two stay in step. Declarations come last in
 * time though first in the result, because the walk finds out which thread ids are read. Role and
 * CloseStatement share the open-statement state that marks a statement's first and last
 * instruction.
 */
#include "DXXProgramEmitter.h"

#include <stdexcept>

namespace QuillonTest
{

namespace
{

using Tokens = std::vector<std::uint32_t>;

// The bytecode's numbers that the emitter writes: opcodes, version tokens and operand types.
namespace Opcode
{
// These values are fixed by the Direct3D 10/11 token format and go into the low bits of an
// instruction's first token, so they cannot be renumbered.
constexpr std::uint32_t And = 1, Break = 2, BreakC = 3, Continue = 7, ContinueC = 8, Else = 18, EndIf = 21,
                        EndLoop = 22, FToU = 28, IAdd = 30, If = 31, IEq = 32, IMul = 38, INeg = 40,
                        IShl = 41, Loop = 48, Mov = 54, Or = 60, Ret = 62, ULt = 79, UMax = 83, UMin = 84,
                        UShr = 85, Xor = 87, DclInput = 95, DclInputSgv = 96, DclInputPsSiv = 100,
                        DclOutput = 101, DclOutputSiv = 103, DclTemps = 104, DclThreadGroup = 155,
                        DclUavRaw = 157, DclTgsmRaw = 159, LdRaw = 165, StoreRaw = 166, Sync = 190;
} // namespace Opcode

// Bit 18 of a conditional instruction's opcode token: set, the branch is taken on a non-zero
// condition; clear, it is taken on zero.
constexpr std::uint32_t g_TestNonZero = 1u << 18;
constexpr std::uint32_t g_SyncThreadsAndSharedMemory = 0x1800;
constexpr std::uint32_t g_InterpolateLinearNoPerspective = 4u << 11;
constexpr std::uint32_t g_SystemValuePosition = 1;
constexpr std::uint32_t g_SystemValueVertexId = 6;

// The high half is the stage (0 pixel, 1 vertex, 5 compute) and the low byte is the shader model,
// major number in the upper four bits: 0x50 is 5.0.
constexpr std::uint32_t g_VersionPS5 = 0x00000050;
constexpr std::uint32_t g_VersionVS5 = 0x00010050;
constexpr std::uint32_t g_VersionCS5 = 0x00050050;

// The value is shifted to bit 12 of an operand token. ThreadId, ThreadGroupId and ThreadIdInGroup
// must stay consecutive, since m_bUsesIds is indexed by the distance from ThreadId.
enum OperandType : std::uint32_t
{
    Temp = 0,
    Input = 1,
    Output = 2,
    Immediate = 4,
    Null = 13,
    View = 30,
    SharedMemory = 31,
    ThreadId = 32,
    ThreadGroupId = 33,
    ThreadIdInGroup = 34,
};

// An operand token: four components (or one for an immediate), one index unless the register has none.
constexpr std::uint32_t FourComponents = 2;
// Bits 2 and 3 say how the component bits from bit 4 on are read: as a write mask, as four two-bit
// selectors, or as one component number.
constexpr std::uint32_t MaskMode = 0 << 2;
constexpr std::uint32_t SwizzleMode = 1 << 2;
constexpr std::uint32_t SelectMode = 2 << 2;
// With this bit set, a register number must follow the operand token; without it, the reader takes
// the next token as something else.
constexpr std::uint32_t OneIndex = 1u << 20;

// The length counts whole tokens, this one included, and sits from bit 24 on: a bare ret is 62
// with length 1, 0x0100003E.
constexpr std::uint32_t Instruction(std::uint32_t nOpcode, std::uint32_t nLength, std::uint32_t nExtra = 0)
{
    return nOpcode | nExtra | (nLength << 24);
}

// A destination names its component as a mask bit, not as a number: temp 3, component 1 gives mask
// 0x2 and the tokens 0x00100022, 3.
Tokens DestComponent(OperandType type, std::uint32_t nRegister, std::uint32_t nComponent)
{
    return {FourComponents | MaskMode | ((1u << nComponent) << 4) | (type << 12) | OneIndex, nRegister};
}

// Takes a ready mask where DestComponent takes a component number; 0xF on temp 0 gives 0x001000F2,
// 0.
Tokens DestMask(OperandType type, std::uint32_t nRegister, std::uint32_t nMask)
{
    return {FourComponents | MaskMode | (nMask << 4) | (type << 12) | OneIndex, nRegister};
}

// A source gives the component's number itself: temp 3, component 1 becomes 0x0010001A, 3.
Tokens SourceComponent(OperandType type, std::uint32_t nRegister, std::uint32_t nComponent)
{
    return {FourComponents | SelectMode | (nComponent << 4) | (type << 12) | OneIndex, nRegister};
}

// An index-less input such as a thread id, one component of it.
Tokens IdComponent(OperandType type, std::uint32_t nComponent)
{
    return {FourComponents | SelectMode | (nComponent << 4) | (type << 12)};
}

// A one-component immediate is the token 0x4001 followed by the raw 32-bit value.
Tokens Literal(std::uint32_t nValue)
{
    return {1u | (Immediate << 12), nValue};
}

// Two bits per component, x lowest: 0xE4 is 11 10 01 00 in binary, which reads w, z, y, x from the
// top and so keeps the order.
constexpr std::uint32_t g_IdentitySwizzle = 0xE4;
constexpr std::uint32_t g_AllComponents = 0xF;

// The state builds up during Emit and is not reset, so one object serves one program and one call.
class CEmitter
{
public:
    CEmitter(const Program& program, DXXStage stage)
        : m_Program(program), m_Stage(stage), m_nScratch(program.nTemps)
    {
    }

    DXXShaderTokens Emit()
    {
        for (std::uint32_t t = 0; t < m_Program.nTemps; ++t)
        {
            // The immediate has four components, so its token is followed by four zero values. The
            // instruction is 8 tokens long: opcode, two for the destination, five for the source.
            // The role names the temp although no statement owns the write.
            Add(Opcode::Mov,
                {DestMask(Temp, t, g_AllComponents), {(Immediate << 12) | FourComponents, 0, 0, 0, 0}},
                Unowned(static_cast<std::int32_t>(t)));
        }
        EmitBlock(m_Program.main);
        EmitStageOutput();
        Add(Opcode::Ret, {}, Unowned());
        return Assemble();
    }

private:
    static DXXInstructionRole Unowned(std::int32_t nDestTemp = -1)
    {
        DXXInstructionRole role;
        role.nDestTemp = nDestTemp;
        return role;
    }

    // Call this once per instruction, in the order the instructions are added, because it changes
    // the open statement. The flag is needed besides the id: m_nOpenStatement starts at 0, which
    // could be a real id, and a closed statement must count as new when its id comes again.
    DXXInstructionRole Role(const Statement& s, bool bFlowControl, std::int32_t nDestTemp = -1)
    {
        DXXInstructionRole role;
        role.bStatement = true;
        role.nStatement = s.nId;
        role.bFirst = m_nOpenStatement != s.nId || !m_bStatementOpen;
        role.bFlowControl = bFlowControl;
        role.nDestTemp = nDestTemp;
        m_nOpenStatement = s.nId;
        m_bStatementOpen = true;
        return role;
    }

    // Computes the length from the operands, so a caller cannot give one that disagrees with the
    // tokens. Pushing one role per call is what makes a role's index the instruction's position.
    void Add(std::uint32_t nOpcode, const std::vector<Tokens>& operands, const DXXInstructionRole& role,
             std::uint32_t nExtra = 0)
    {
        std::uint32_t nLength = 1;
        for (const Tokens& operand : operands)
        {
            nLength += static_cast<std::uint32_t>(operand.size());
        }
        m_Code.push_back(Instruction(nOpcode, nLength, nExtra));
        for (const Tokens& operand : operands)
        {
            m_Code.insert(m_Code.end(), operand.begin(), operand.end());
        }
        m_Roles.push_back(role);
    }

    // Marks the statement's last instruction, once all of them are written.
    void CloseStatement()
    {
        // The last role in the list is the one marked, so this must run before an unowned
        // instruction such as endif is added.
        if (!m_Roles.empty() && m_bStatementOpen)
        {
            m_Roles.back().bLast = true;
        }
        m_bStatementOpen = false;
    }

    // The operand's tokens; an id that needs arithmetic is formed first in scratch component `nScratch`.
    Tokens Source(const Operand& operand, const Statement& s, std::uint32_t nScratch)
    {
        switch (operand.kind)
        {
        case Operand::Kind::Temp:
            return SourceComponent(Temp, operand.nValue, operand.nComponent);
        case Operand::Kind::Immediate:
            return Literal(operand.nValue);
        case Operand::Kind::LocalId:
            return ComputeId(ThreadIdInGroup, operand.nValue);
        case Operand::Kind::GroupId:
            return ComputeId(ThreadGroupId, operand.nValue);
        case Operand::Kind::GlobalId:
            return GlobalId(operand.nValue, s, nScratch);
        }
        throw std::logic_error("an operand of no known kind");
    }

    // Records that the id register is read, so that Declarations declares it. The group id sets
    // flag 1 and the id in the group flag 2.
    Tokens ComputeId(OperandType type, std::uint32_t nDim)
    {
        if (m_Stage != DXXStage::Compute)
        {
            throw std::logic_error("only compute programs have work-groups");
        }
        m_bUsesIds[type - ThreadId] = true;
        return IdComponent(type, nDim);
    }

    // Gives the id with the dispatch's offset added. The caller picks the scratch component, so
    // two global ids in one statement do not overwrite each other. For a pixel at x = 3.5 with
    // offset 10, ftou leaves 3 in scratch and iadd makes it 13.
    Tokens GlobalId(std::uint32_t nDim, const Statement& s, std::uint32_t nScratch)
    {
        const std::uint32_t nOffset = m_Program.dispatch.globalOffset[nDim];
        const Tokens scratch = DestComponent(Temp, m_nScratch, nScratch);
        const Tokens scratchSource = SourceComponent(Temp, m_nScratch, nScratch);
        // A pixel has no depth among its ids, a vertex only its number: such a dimension is one item wide.
        const std::uint32_t nStageDimensions = m_Stage == DXXStage::Compute ? 3
                                               : m_Stage == DXXStage::Pixel ? 2
                                                                            : 1;
        // A missing dimension has the single item 0, so its global id is just the offset and needs
        // no instruction. A wider dispatch cannot be expressed here and is refused.
        if (nDim >= nStageDimensions)
        {
            if (m_Program.dispatch.globalSize[nDim] != 1)
            {
                throw std::logic_error("the stage has fewer dimensions than the dispatch");
            }
            return Literal(nOffset);
        }
        Tokens id;
        switch (m_Stage)
        {
        case DXXStage::Compute:
            m_bUsesIds[0] = true;
            id = IdComponent(ThreadId, nDim);
            break;
        case DXXStage::Pixel:
            // The position is the pixel's centre, x + 0.5: its integer part is the id.
            Add(Opcode::FToU, {scratch, SourceComponent(Input, 0, nDim)}, Role(s, false));
            id = scratchSource;
            break;
        case DXXStage::Vertex:
            id = SourceComponent(Input, 0, 0);
            break;
        }
        // Without an offset, a compute or vertex id is read straight from its input register and
        // the statement gets no extra instruction.
        if (nOffset == 0)
        {
            return id;
        }
        Add(Opcode::IAdd, {scratch, id, Literal(nOffset)}, Role(s, false));
        return scratchSource;
    }

    static std::uint32_t OpcodeOf(BinaryOp op)
    {
        switch (op)
        {
        case BinaryOp::Add:
        // Subtraction shares iadd because EmitAssign has negated the second operand by then.
        case BinaryOp::Sub:
            return Opcode::IAdd;
        case BinaryOp::Mul:
            return Opcode::IMul;
        case BinaryOp::And:
            return Opcode::And;
        case BinaryOp::Or:
            return Opcode::Or;
        case BinaryOp::Xor:
            return Opcode::Xor;
        case BinaryOp::Shl:
            return Opcode::IShl;
        case BinaryOp::UShr:
            return Opcode::UShr;
        case BinaryOp::UMin:
            return Opcode::UMin;
        case BinaryOp::UMax:
            return Opcode::UMax;
        case BinaryOp::ULess:
            return Opcode::ULt;
        case BinaryOp::Equal:
            return Opcode::IEq;
        case BinaryOp::Mov:
            return Opcode::Mov;
        }
        throw std::logic_error("an operation of no known kind");
    }

    void EmitAssign(const Statement& s)
    {
        const Tokens dest = DestComponent(Temp, s.nDest, s.nDestComponent);
        const auto nDest = static_cast<std::int32_t>(s.nDest);
        // Sources are formed before the main instruction's role is taken: a scratch instruction
        // added here must get bFirst, and the write to the destination must come last. Operand a
        // may use scratch x, and b scratch y.
        const Tokens a = Source(s.a, s, 0);
        if (s.op == BinaryOp::Mov)
        {
            Add(Opcode::Mov, {dest, a}, Role(s, false, nDest));
            return;
        }
        Tokens b = Source(s.b, s, 1);
        if (s.op == BinaryOp::Sub)
        {
            if (s.b.kind == Operand::Kind::Immediate)
            {
                // Negated modulo 2^32 at emission, which saves an instruction: subtracting 5 adds
                // 0xFFFFFFFB, so 3 - 5 gives 0xFFFFFFFE.
                b = Literal(0u - s.b.nValue);
            }
            else
            {
                // The negation goes to scratch component 3, clear of components 0 and 1, where a
                // and b may hold their global ids. The program's own temp keeps its value.
                Add(Opcode::INeg, {DestComponent(Temp, m_nScratch, 3), b}, Role(s, false));
                b = SourceComponent(Temp, m_nScratch, 3);
            }
        }
        if (s.op == BinaryOp::Mul)
        {
            // The high half of the product goes nowhere.
            Add(Opcode::IMul, {Tokens{Null << 12}, dest, a, b}, Role(s, false, nDest));
            return;
        }
        Add(OpcodeOf(s.op), {dest, a, b}, Role(s, false, nDest));
    }

    void EmitBlock(const Block& block)
    {
        for (const Statement& s : block)
        {
            EmitStatement(s);
        }
    }

    // Kinds that break out of the switch are closed at the end; those with a body or a trailing
    // endif close themselves early and return.
    void EmitStatement(const Statement& s)
    {
        // A condition is read from component x of its temp; kinds without a condition leave this
        // operand unused.
        const Tokens condition = SourceComponent(Temp, s.nCondTemp, 0);
        switch (s.kind)
        {
        case Statement::Kind::Assign:
            EmitAssign(s);
            break;
        case Statement::Kind::If:
            Add(Opcode::If, {condition}, Role(s, true), g_TestNonZero);
            // The statement ends with its test. Closing it before the body keeps bLast on the if
            // instruction; the nested statements then open and close on their own.
            CloseStatement();
            EmitBlock(s.body);
            if (!s.elseBody.empty())
            {
                // Else, endif and endloop carry a role without a statement, so a stop there is not
                // taken for one before or after a statement.
                Add(Opcode::Else, {}, Unowned());
                EmitBlock(s.elseBody);
            }
            Add(Opcode::EndIf, {}, Unowned());
            return;
        case Statement::Kind::Loop:
            Add(Opcode::Loop, {}, Role(s, true));
            CloseStatement();
            EmitBlock(s.body);
            Add(Opcode::EndLoop, {}, Unowned());
            return;
        case Statement::Kind::BreakIf:
            Add(Opcode::BreakC, {condition}, Role(s, true), g_TestNonZero);
            break;
        case Statement::Kind::ContinueIf:
            Add(Opcode::ContinueC, {condition}, Role(s, true), g_TestNonZero);
            break;
        case Statement::Kind::Break:
            Add(Opcode::Break, {}, Role(s, true));
            break;
        case Statement::Kind::Continue:
            Add(Opcode::Continue, {}, Role(s, true));
            break;
        case Statement::Kind::ReturnIf:
            // Both the if and the ret belong to this statement: the if is its first instruction
            // and the ret its last. The endif that follows is unowned.
            Add(Opcode::If, {condition}, Role(s, true), g_TestNonZero);
            Add(Opcode::Ret, {}, Role(s, true));
            CloseStatement();
            Add(Opcode::EndIf, {}, Unowned());
            return;
        case Statement::Kind::LocalStore:
            // Here nDest is the temp whose x component is stored, not one that is written, so the
            // role keeps nDestTemp at -1.
            Add(Opcode::StoreRaw,
                {DestComponent(SharedMemory, 0, 0), Source(s.a, s, 0), SourceComponent(Temp, s.nDest, 0)},
                Role(s, false));
            break;
        case Statement::Kind::LocalLoad:
        {
            const Tokens address = Source(s.a, s, 0);
            // The selector bits are left at 0, which reads g0.xxxx, and the destination mask lets
            // only x of the temp change.
            Add(Opcode::LdRaw,
                {DestComponent(Temp, s.nDest, 0),
                 address,
                 {FourComponents | SwizzleMode | (SharedMemory << 12) | OneIndex, 0}},
                Role(s, false, static_cast<std::int32_t>(s.nDest)));
            break;
        }
        case Statement::Kind::Barrier:
            Add(Opcode::Sync, {}, Role(s, false), g_SyncThreadsAndSharedMemory);
            break;
        case Statement::Kind::Store:
            // Nothing is added, so the statement has no role at all in a pixel or vertex program.
            // No statement is open at this point, so skipping CloseStatement leaves the state as
            // it was.
            if (m_Stage != DXXStage::Compute)
            {
                return; // only a compute program has the output view
            }
            Add(Opcode::StoreRaw,
                {DestComponent(View, 0, 0), Source(s.a, s, 0), SourceComponent(Temp, s.nDest, 0)},
                Role(s, false));
            break;
        case Statement::Kind::Switch:
        case Statement::Kind::Call:
            throw std::logic_error("the Direct3D debuggers take no switch and no call");
        }
        CloseStatement();
    }

    // A pixel's colour or a vertex's position, so that the stage writes what its signature declares.
    void EmitStageOutput()
    {
        if (m_Stage == DXXStage::Compute)
        {
            return;
        }
        // The source is the whole of temp 0, copied as raw bits without conversion. The role is
        // unowned because no statement of the program asks for this write.
        Add(Opcode::Mov,
            {DestMask(Output, 0, g_AllComponents),
             {FourComponents | SwizzleMode | (g_IdentitySwizzle << 4) | (Temp << 12) | OneIndex, 0}},
            Unowned());
    }

    // Valid only after the statements have been emitted, since m_bUsesIds is filled by the
    // operands they read.
    Tokens Declarations() const
    {
        Tokens d;
        auto add = [&d](std::uint32_t nOpcode, const Tokens& operands, std::uint32_t nExtra = 0)
        {
            d.push_back(Instruction(nOpcode, static_cast<std::uint32_t>(operands.size()) + 1, nExtra));
            d.insert(d.end(), operands.begin(), operands.end());
        };
        // Thread ids are declared with x, y and z together even when one component is read. They
        // have no register number, so the thread id's operand is the single token 0x00020072.
        const std::uint32_t nXYZ = FourComponents | MaskMode | (0x7u << 4);
        switch (m_Stage)
        {
        case DXXStage::Compute:
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                if (m_bUsesIds[k])
                {
                    add(Opcode::DclInput, {nXYZ | ((ThreadId + k) << 12)});
                }
            }
            add(Opcode::DclUavRaw, {(View << 12) | OneIndex, 0});
            if (m_Program.nLocalWords != 0)
            {
                // The size is in bytes: 64 local words are declared as 256. A program without
                // local memory gets no declaration.
                add(Opcode::DclTgsmRaw, {(SharedMemory << 12) | OneIndex, 0, m_Program.nLocalWords * 4});
            }
            break;
        case DXXStage::Pixel:
            // Only the first token of DestMask is taken; the register number 0 and the system
            // value are written out after it. The mask 0x3 covers x and y, the two components
            // GlobalId reads.
            add(Opcode::DclInputPsSiv, {DestMask(Input, 0, 0x3)[0], 0, g_SystemValuePosition},
                g_InterpolateLinearNoPerspective);
            add(Opcode::DclOutput, DestMask(Output, 0, g_AllComponents));
            break;
        case DXXStage::Vertex:
            add(Opcode::DclInputSgv, {DestMask(Input, 0, 0x1)[0], 0, g_SystemValueVertexId});
            add(Opcode::DclOutputSiv, {DestMask(Output, 0, g_AllComponents)[0], 0, g_SystemValuePosition});
            break;
        }
        // The count includes the scratch register whether or not it is used: four program temps
        // make r0 to r3, scratch is r4, and five are declared.
        add(Opcode::DclTemps, {m_nScratch + 1});
        if (m_Stage == DXXStage::Compute)
        {
            const Dispatch& dispatch = m_Program.dispatch;
            add(Opcode::DclThreadGroup,
                {dispatch.localSize[0], dispatch.localSize[1], dispatch.localSize[2]});
        }
        return d;
    }

    DXXShaderTokens Assemble() const
    {
        DXXShaderTokens shader;
        shader.code = Declarations();
        // Roles cover only m_Code, so a reader of the tokens must step over the declarations
        // before matching instruction 0 with roles[0].
        shader.code.insert(shader.code.end(), m_Code.begin(), m_Code.end());
        shader.roles = m_Roles;
        shader.nScratchTemp = m_nScratch;
        switch (m_Stage)
        {
        case DXXStage::Compute:
            shader.nVersion = g_VersionCS5;
            break;
        case DXXStage::Pixel:
            shader.nVersion = g_VersionPS5;
            // The signature elements use register 0, matching the v0 and o0 in Declarations;
            // change the two together.
            shader.inputs = {{"SV_Position", g_SystemValuePosition, 0, 0xF, false}};
            shader.outputs = {{"SV_Target", 0, 0, 0xF, false}};
            break;
        case DXXStage::Vertex:
            shader.nVersion = g_VersionVS5;
            shader.inputs = {{"SV_VertexID", g_SystemValueVertexId, 0, 0x1, true}};
            shader.outputs = {{"SV_Position", g_SystemValuePosition, 0, 0xF, false}};
            break;
        }
        return shader;
    }

    // Held by reference, so the program must outlive the emitter.
    const Program& m_Program;
    DXXStage m_Stage;
    // The register just past the program's own temps, so forming an operand in it cannot disturb a
    // value that a statement can see.
    std::uint32_t m_nScratch;
    Tokens m_Code;
    std::vector<DXXInstructionRole> m_Roles;
    std::uint32_t m_nOpenStatement = 0;
    bool m_bStatementOpen = false;
    bool m_bUsesIds[3] = {false, false, false}; // thread id, group id, id in the group
};

} // namespace

DXXShaderTokens EmitDXXShader(const Program& program, DXXStage stage)
{
    // A new emitter for each call starts with empty code, roles and id flags.
    return CEmitter(program, stage).Emit();
}

} // namespace QuillonTest
