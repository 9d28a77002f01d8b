// The structured flow-control constructs of a kernel (if/else/endif blocks, loops, switches) as the IL
// shader's analysis records them: the instructions that open, divide and close each one, the construct that
// encloses it, the registers written inside it and whether a global-memory store happens inside. They are
// plain records with a few queries and never read the IL themselves.
//
// A position not seen yet is g_Inst_NULL, the largest instruction number, so an open construct compares as
// if it reached the end of the kernel. Constructs do not own their parent; whoever creates a construct
// deletes it (through any of these types: the destructor is virtual).
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <vector>

namespace NEB_ShaderDebugger
{
enum FC_Type : uint32_t
{
    FC_IfElseEndif = 0,
    FC_Loop = 1,
    FC_Switch = 2
};

class CIL_IfElseEndif;
class CIL_Loop;
class CIL_Switch;

class CIL_FCConstruct
{
public:
    // `pParent`: the innermost construct open at this one's opening instruction; null at the top level.
    explicit CIL_FCConstruct(CIL_FCConstruct* pParent) : m_pParent(pParent) {}
    virtual ~CIL_FCConstruct() = default;
    CIL_FCConstruct(const CIL_FCConstruct&) = delete;
    CIL_FCConstruct& operator=(const CIL_FCConstruct&) = delete;

    CIL_FCConstruct* GetParent() { return m_pParent; }
    const CIL_FCConstruct* GetParent() const { return m_pParent; }
    virtual FC_Type GetType() const = 0;

    // The loops among this construct and its ancestors (itself included).
    uint32_t GetLoopDepth() const;

    // The construct as that kind; null when it is another kind, and null for a null construct (which is why
    // these take the construct as an argument: a map lookup that finds nothing can be converted directly).
    static CIL_IfElseEndif* AsIfElseEndif(CIL_FCConstruct* pConstruct);
    static const CIL_IfElseEndif* AsIfElseEndif(const CIL_FCConstruct* pConstruct);
    static CIL_Loop* AsLoop(CIL_FCConstruct* pConstruct);
    static const CIL_Loop* AsLoop(const CIL_FCConstruct* pConstruct);
    static CIL_Switch* AsSwitch(CIL_FCConstruct* pConstruct);
    static const CIL_Switch* AsSwitch(const CIL_FCConstruct* pConstruct);

    // Marks this construct and every ancestor as containing a global-memory store; never cleared.
    void SetGlobalStoreFlag();
    bool GetGlobalStoreFlag() const { return m_bHasGlobalStore; }

protected:
    // Records a write: an entry with the same RegisterID takes the new mask into its own, else the register
    // is appended. A list therefore holds each register once.
    static void AddRegisterTo(std::vector<Register>& registers, const Register& reg);

private:
    CIL_FCConstruct* m_pParent; // not owned
    bool m_bHasGlobalStore = false;
};

class CIL_IfElseEndif : public CIL_FCConstruct
{
public:
    // An IF at `nIf`; no ELSE and no ENDIF yet.
    CIL_IfElseEndif(CIL_FCConstruct* pParent, InstructionNumber nIf) : CIL_FCConstruct(pParent), m_nIf(nIf) {}
    explicit CIL_IfElseEndif(CIL_FCConstruct* pParent) : CIL_IfElseEndif(pParent, g_Inst_NULL) {}

    FC_Type GetType() const override { return FC_IfElseEndif; }

    InstructionNumber GetIf() const { return m_nIf; }
    void SetElse(InstructionNumber nElse) { m_nElse = nElse; }
    void SetEndIf(InstructionNumber nEndIf) { m_nEndIf = nEndIf; }
    // Where the IF branch ends: the ELSE, or the ENDIF when there is none.
    InstructionNumber GetElse() const { return HasElse() ? m_nElse : m_nEndIf; }
    InstructionNumber GetEndIf() const { return m_nEndIf; }
    bool HasElse() const { return m_nElse != g_Inst_NULL; }

    // Strictly between the IF and the end of its branch.
    bool IsInIf(InstructionNumber n) const { return m_nIf < n && n < GetElse(); }
    // Strictly between the ELSE and the ENDIF; false without an ELSE.
    bool IsInElse(InstructionNumber n) const { return HasElse() && m_nElse < n && n < m_nEndIf; }

    void AddRegisterInIf(const Register& reg) { AddRegisterTo(m_RegistersInIf, reg); }
    void AddRegisterInElse(const Register& reg) { AddRegisterTo(m_RegistersInElse, reg); }
    std::vector<Register> GetRegistersInIf() const { return m_RegistersInIf; }
    std::vector<Register> GetRegistersInElse() const { return m_RegistersInElse; }

private:
    InstructionNumber m_nIf;
    InstructionNumber m_nElse = g_Inst_NULL;
    InstructionNumber m_nEndIf = g_Inst_NULL;
    std::vector<Register> m_RegistersInIf;
    std::vector<Register> m_RegistersInElse;
};

class CIL_Loop : public CIL_FCConstruct
{
public:
    // A loop opened by the WHILE at `nStart`; its end is not known yet.
    CIL_Loop(CIL_FCConstruct* pParent, InstructionNumber nStart) : CIL_FCConstruct(pParent), m_nStart(nStart)
    {
    }
    explicit CIL_Loop(CIL_FCConstruct* pParent) : CIL_Loop(pParent, g_Inst_NULL) {}

    FC_Type GetType() const override { return FC_Loop; }

    InstructionNumber GetStart() const { return m_nStart; }
    InstructionNumber GetEnd() const { return m_nEnd; }
    void SetEnd(InstructionNumber nEnd) { m_nEnd = nEnd; }

    // The temporary in which patched kernels count this loop's iterations, the component of it (and of the
    // literal register) that belongs to this loop, and the literal register whose component holds the
    // iteration at which a patched kernel stops. Loops of the same depth share them.
    uint32_t GetCountRegister() const { return m_nCountRegister; }
    void SetCountRegister(uint32_t nRegister) { m_nCountRegister = nRegister; }
    Component GetCountComponent() const { return m_CountComponent; }
    void SetCountComponent(Component component) { m_CountComponent = component; }
    uint32_t GetLiteralRegister() const { return m_nLiteralRegister; }
    void SetLiteralRegister(uint32_t nRegister) { m_nLiteralRegister = nRegister; }

    // From the WHILE (inside) to the ENDLOOP (outside).
    bool IsInsideLoop(InstructionNumber n) const { return m_nStart <= n && n < m_nEnd; }
    // The counter's position; its loop stack plays no part.
    bool IsInsideLoop(const ProgramCounter& pc) const { return IsInsideLoop(pc.m_nPos); }

    void AddRegister(const Register& reg) { AddRegisterTo(m_Registers, reg); }
    std::vector<Register> GetRegisters() const { return m_Registers; }

private:
    InstructionNumber m_nStart;
    InstructionNumber m_nEnd = g_Inst_NULL;
    uint32_t m_nCountRegister = 0;
    Component m_CountComponent = COMP_None;
    uint32_t m_nLiteralRegister = 0;
    std::vector<Register> m_Registers;
};

class CIL_Switch : public CIL_FCConstruct
{
public:
    // A switch at `nStart`; no cases, breaks or end yet.
    CIL_Switch(CIL_FCConstruct* pParent, InstructionNumber nStart)
        : CIL_FCConstruct(pParent), m_nStart(nStart)
    {
    }
    explicit CIL_Switch(CIL_FCConstruct* pParent) : CIL_Switch(pParent, g_Inst_NULL) {}

    FC_Type GetType() const override { return FC_Switch; }

    InstructionNumber GetStart() const { return m_nStart; }
    InstructionNumber GetEnd() const { return m_nEnd; }
    void SetEnd(InstructionNumber nEnd) { m_nEnd = nEnd; }

    // CASE and DEFAULT instructions, and the breaks that close them, in the order added (program order); a
    // position added twice is held twice.
    void AddCase(InstructionNumber n) { m_vCases.push_back(n); }
    void AddBreak(InstructionNumber n) { m_vBreaks.push_back(n); }
    bool IsSwitchBreak(InstructionNumber n) const;
    // The first case after `n`; the ENDSWITCH when there is none.
    InstructionNumber GetNextCase(InstructionNumber n) const;
    // The last case before `n` (the one a break at `n` closes); the SWITCH when there is none.
    InstructionNumber GetCaseFromBreak(InstructionNumber n) const;

    void AddRegister(const Register& reg) { AddRegisterTo(m_Registers, reg); }
    std::vector<Register> GetRegisters() const { return m_Registers; }

private:
    InstructionNumber m_nStart;
    InstructionNumber m_nEnd = g_Inst_NULL;
    std::vector<uint32_t> m_vCases;
    std::vector<uint32_t> m_vBreaks;
    std::vector<Register> m_Registers;
};
} // namespace NEB_ShaderDebugger
