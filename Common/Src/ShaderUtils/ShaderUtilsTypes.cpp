#include "ShaderUtils/ShaderUtilsTypes.h"

namespace ShaderUtils
{

constinit const ThreadID g_tID_Error(TID_2D, -1, -1, -1, -1);

bool IsValid(const ThreadID& threadID)
{
    switch (threadID.type)
    {
    case TID_1D:
        return threadID.x >= 0;
    case TID_2D:
        return threadID.x >= 0 && threadID.y >= 0;
    case TID_3D:
        return threadID.x >= 0 && threadID.y >= 0 && threadID.z >= 0;
    default:
        return false;
    }
}

bool operator==(const BufferDesc& a, const BufferDesc& b)
{
    return a.m_Type == b.m_Type && a.m_Format == b.m_Format && a.m_Usage == b.m_Usage &&
           a.m_AccessType == b.m_AccessType && a.m_ShaderType == b.m_ShaderType && a.m_nWidth == b.m_nWidth &&
           a.m_nHeight == b.m_nHeight && a.m_nDepth == b.m_nDepth && a.m_nStride == b.m_nStride &&
           a.m_nSize == b.m_nSize && a.m_nArraySize == b.m_nArraySize &&
           a.m_nFirstArraySlice == b.m_nFirstArraySlice && a.m_nLastArraySlice == b.m_nLastArraySlice &&
           a.m_nPitch == b.m_nPitch && a.m_nSampleCount == b.m_nSampleCount &&
           a.m_nSampleQuality == b.m_nSampleQuality;
}

bool operator!=(const BufferDesc& a, const BufferDesc& b)
{
    return !(a == b);
}

ThreadIDType GetThreadIDType(BufferType type)
{
    switch (type)
    {
    case BT_Buffer:
    case BT_Texture_1D:
        return TID_1D;
    case BT_Texture_3D:
        return TID_3D;
    default:
        return TID_2D;
    }
}

} // namespace ShaderUtils
