#pragma once

// Integer operations on the words of a register component, for 32-bit and 64-bit words alike, which the
// executor's arithmetic and its atomics share: W is the word (32- or 64-bit unsigned), T the type that the
// operation reads it as (signed or unsigned). Every operation takes three words, as the handlers pass them,
// and ignores those it does not use.

#include <cstdint>
#include <limits>
#include <type_traits>

namespace StandIn::Machine::Integer
{

// All bits set for true: the device's boolean.
template <class W>
W Mask(bool b)
{
    return b ? ~W(0) : W(0);
}
template <class W>
W Copy(W a, W, W)
{
    return a;
}
template <class W>
W Not(W a, W, W)
{
    return ~a;
}
template <class W>
W And(W a, W b, W)
{
    return a & b;
}
template <class W>
W Or(W a, W b, W)
{
    return a | b;
}
template <class W>
W Xor(W a, W b, W)
{
    return a ^ b;
}
template <class W>
W Add(W a, W b, W)
{
    return a + b;
}
template <class W>
W Sub(W a, W b, W)
{
    return a - b;
}
template <class W>
W Mul(W a, W b, W)
{
    return a * b;
}
template <class W>
W Negate(W a, W, W)
{
    return W(0) - a;
}
// Shifts take the count modulo the width.
template <class W>
W ShiftLeft(W a, W b, W)
{
    return a << (b & (8 * sizeof(W) - 1));
}
template <class T, class W>
W ShiftRight(W a, W b, W)
{
    return static_cast<W>(static_cast<T>(a) >> (b & (8 * sizeof(W) - 1)));
}
template <class W>
W Equal(W a, W b, W)
{
    return Mask<W>(a == b);
}
template <class W>
W NotEqual(W a, W b, W)
{
    return Mask<W>(a != b);
}
template <class T, class W>
W Less(W a, W b, W)
{
    return Mask<W>(static_cast<T>(a) < static_cast<T>(b));
}
template <class T, class W>
W GreaterEqual(W a, W b, W)
{
    return Mask<W>(static_cast<T>(a) >= static_cast<T>(b));
}
template <class T, class W>
W Min(W a, W b, W)
{
    return static_cast<T>(a) < static_cast<T>(b) ? a : b;
}
template <class T, class W>
W Max(W a, W b, W)
{
    return static_cast<T>(a) > static_cast<T>(b) ? a : b;
}
template <class T, class W>
W Min3(W a, W b, W c)
{
    return Min<T>(Min<T>(a, b, W(0)), c, W(0));
}
template <class T, class W>
W Max3(W a, W b, W c)
{
    return Max<T>(Max<T>(a, b, W(0)), c, W(0));
}
template <class T, class W>
W Med3(W a, W b, W c)
{
    return Max<T>(Min<T>(a, b, W(0)), Min<T>(Max<T>(a, b, W(0)), c, W(0)), W(0));
}
// Division by zero does not trap: it gives all bits set. The one signed quotient that overflows gives the
// dividend, and its remainder is 0.
template <class T, class W>
W Divide(W a, W b, W)
{
    if (b == 0)
        return ~W(0);
    if constexpr (std::is_signed_v<T>)
    {
        if (static_cast<T>(a) == std::numeric_limits<T>::min() && static_cast<T>(b) == -1)
            return a;
    }
    return static_cast<W>(static_cast<T>(a) / static_cast<T>(b));
}
template <class T, class W>
W Remainder(W a, W b, W)
{
    if (b == 0)
        return ~W(0);
    if constexpr (std::is_signed_v<T>)
    {
        if (static_cast<T>(b) == -1)
            return 0;
    }
    return static_cast<W>(static_cast<T>(a) % static_cast<T>(b));
}

} // namespace StandIn::Machine::Integer
