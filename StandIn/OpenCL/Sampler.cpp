/*
 * Creates sampler objects, answers queries about them and packs their settings into the bits that
 * a kernel's sampler value holds. Both creating entry points end in CreateSampler, which finds the
 * context, checks the three settings and publishes a Sampler in the Registry. The other entry
 * points go back to the Registry with the handle, and report CL_INVALID_SAMPLER when it does not
 * know the handle as a sampler. SamplerBits does the same lookup for callers inside the library.
 */
#include "Sampler.h"

#include "Context.h"
#include "Entry.h"

#include <utility>

namespace StandIn::CL
{

// The settings are written by the constructor alone, which checks nothing: Bits relies on
// CreateSampler having refused values out of range. The shared pointer keeps the context alive for
// as long as the sampler exists.
class Sampler : public Object, public _cl_sampler
{
public:
    using Handle = cl_sampler;
    static constexpr Kind kind = Kind::Sampler;

    Sampler(std::shared_ptr<Context> pContext, cl_bool bNormalized, cl_addressing_mode addressing,
            cl_filter_mode filter)
        : Object(Kind::Sampler), m_pContext(std::move(pContext)), m_bNormalized(bNormalized),
          m_Addressing(addressing), m_Filter(filter)
    {
    }

    const Context* GetContext() const { return m_pContext.get(); }

    // Normalized coordinates, CL_ADDRESS_CLAMP and the nearest filter give 0x1 | 0x4 | 0x10 =
    // 0x15: clamp is two past CL_ADDRESS_NONE, and doubling moves it past the lowest bit.
    std::uint32_t Bits() const
    {
        // CL_ADDRESS_NONE to CL_ADDRESS_MIRRORED_REPEAT are consecutive, as are OpenCL C's values 0 to 8.
        const std::uint32_t nAddressing = static_cast<std::uint32_t>(m_Addressing - CL_ADDRESS_NONE) * 2;
        return (m_bNormalized == CL_TRUE ? 0x1u : 0u) | nAddressing |
               (m_Filter == CL_FILTER_LINEAR ? 0x20u : 0x10u);
    }

    // Each value is passed with the OpenCL type of its query, and the context is cast to its
    // handle type for the same reason. Changing a field's type would change the type of the
    // answer.
    cl_int Answer(cl_sampler_info param, const InfoAnswer& answer) const
    {
        switch (param)
        {
        case CL_SAMPLER_REFERENCE_COUNT:
            return answer.Value(ReferenceCount());
        case CL_SAMPLER_CONTEXT:
            return answer.Value(static_cast<cl_context>(m_pContext.get()));
        case CL_SAMPLER_NORMALIZED_COORDS:
            return answer.Value(m_bNormalized);
        case CL_SAMPLER_ADDRESSING_MODE:
            return answer.Value(m_Addressing);
        case CL_SAMPLER_FILTER_MODE:
            return answer.Value(m_Filter);
        default:
            return CL_INVALID_VALUE;
        }
    }

private:
    std::shared_ptr<Context> m_pContext;
    cl_bool m_bNormalized;
    cl_addressing_mode m_Addressing;
    cl_filter_mode m_Filter;
};

std::optional<std::uint32_t> SamplerBits(cl_sampler sampler, const Context* pContext)
{
    // The context is compared by identity, so a sampler of another context is refused even when
    // its settings are the same. The caller gets the same empty answer as for an unknown handle.
    auto pSampler = Registry::Find<Sampler>(sampler);
    if (pSampler == nullptr || pSampler->GetContext() != pContext)
    {
        return std::nullopt;
    }
    return pSampler->Bits();
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

// Leaves the error untouched on success and sets it on each refusal here. The context is looked up
// first, so a bad context is reported even when the settings are bad too.
cl_sampler CreateSampler(cl_context context, cl_bool normalized, cl_addressing_mode addressing,
                         cl_filter_mode filter, cl_int& error)
{
    auto pContext = Registry::Find<Context>(context);
    if (pContext == nullptr)
    {
        error = CL_INVALID_CONTEXT;
        return nullptr;
    }
    // The range test works because the addressing constants are consecutive. It also keeps the
    // subtraction in Bits from going below zero and its result within 0 to 8.
    bool bAddressing = addressing >= CL_ADDRESS_NONE && addressing <= CL_ADDRESS_MIRRORED_REPEAT;
    bool bFilter = filter == CL_FILTER_NEAREST || filter == CL_FILTER_LINEAR;
    // Any other nonzero value for the normalized flag is refused, not taken as true, since Bits
    // compares with CL_TRUE exactly.
    if (!bAddressing || !bFilter || (normalized != CL_TRUE && normalized != CL_FALSE))
    {
        error = CL_INVALID_VALUE;
        return nullptr;
    }
    return Registry::Publish(std::make_shared<Sampler>(pContext, normalized, addressing, filter));
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_sampler CL_API_CALL clCreateSampler(cl_context context, cl_bool normalized_coords,
                                                        cl_addressing_mode addressing_mode,
                                                        cl_filter_mode filter_mode, cl_int* errcode_ret)
    {
        return RunCreate<cl_sampler>(
            "clCreateSampler", errcode_ret,
            [&](cl_int& error)
            { return CreateSampler(context, normalized_coords, addressing_mode, filter_mode, error); });
    }

    CL_API_ENTRY cl_sampler CL_API_CALL clCreateSamplerWithProperties(cl_context context,
                                                                      const cl_sampler_properties* properties,
                                                                      cl_int* errcode_ret)
    {
        return RunCreate<cl_sampler>("clCreateSamplerWithProperties", errcode_ret,
                                     [&](cl_int& error) -> cl_sampler
                                     {
                                         // These stand for every property that the list leaves
                                         // out, so a null list and a list holding only the
                                         // terminating zero create the same sampler.
                                         cl_bool normalized = CL_TRUE;
                                         cl_addressing_mode addressing = CL_ADDRESS_CLAMP;
                                         cl_filter_mode filter = CL_FILTER_NEAREST;
                                         // The list is pairs of name and value, closed by a zero
                                         // where a name would stand. For {CL_SAMPLER_FILTER_MODE,
                                         // CL_FILTER_LINEAR, 0} one step sets the filter, and the
                                         // next finds the zero and stops.
                                         for (const cl_sampler_properties* p = properties;
                                              p != nullptr && *p != 0; p += 2)
                                         {
                                             if (p[0] == CL_SAMPLER_NORMALIZED_COORDS)
                                             {
                                                 normalized = static_cast<cl_bool>(p[1]);
                                             }
                                             else if (p[0] == CL_SAMPLER_ADDRESSING_MODE)
                                             {
                                                 addressing = static_cast<cl_addressing_mode>(p[1]);
                                             }
                                             else if (p[0] == CL_SAMPLER_FILTER_MODE)
                                             {
                                                 filter = static_cast<cl_filter_mode>(p[1]);
                                             }
                                             else
                                             {
                                                 // An unknown name ends the call before CreateSampler
                                                 // runs, so it is reported ahead of an invalid
                                                 // context.
                                                 error = CL_INVALID_VALUE;
                                                 return nullptr;
                                             }
                                         }
                                         // The loop only stores the values; whether they are
                                         // allowed is decided here, by the same checks that
                                         // clCreateSampler uses.
                                         return CreateSampler(context, normalized, addressing, filter, error);
                                     });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainSampler(cl_sampler sampler)
    {
        return RunEntry(
            "clRetainSampler",
            [&] { return Registry::Retain(sampler, Kind::Sampler) ? CL_SUCCESS : CL_INVALID_SAMPLER; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseSampler(cl_sampler sampler)
    {
        return RunEntry(
            "clReleaseSampler",
            [&] { return Registry::Release(sampler, Kind::Sampler) ? CL_SUCCESS : CL_INVALID_SAMPLER; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetSamplerInfo(cl_sampler sampler, cl_sampler_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
    {
        return RunEntry("clGetSamplerInfo",
                        [&]
                        {
                            auto pSampler = Registry::Find<Sampler>(sampler);
                            if (pSampler == nullptr)
                            {
                                return CL_INVALID_SAMPLER;
                            }
                            return pSampler->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

} // extern "C"
