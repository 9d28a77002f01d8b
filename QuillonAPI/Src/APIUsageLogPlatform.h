#pragma once

// The Windows library writes its usage log at every level, so that a user there always has the calls.
namespace QuillonAPI
{
#if defined(_WIN32)
inline constexpr bool s_bUsageLogAtEveryLevel = true;
#else
inline constexpr bool s_bUsageLogAtEveryLevel = false;
#endif
} // namespace QuillonAPI
