#include "Object.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace StandIn::CL
{
namespace
{

constexpr size_t g_nKinds = static_cast<size_t>(Kind::Event) + 1;

constexpr std::array<const char*, g_nKinds> g_KindNames = {"platform", "device",  "context", "queue", "mem",
                                                           "sampler",  "program", "kernel",  "event"};

std::array<std::atomic<unsigned long long>, g_nKinds>& LiveCounts()
{
    static auto* pCounts = new std::array<std::atomic<unsigned long long>, g_nKinds>();
    return *pCounts;
}

struct Listing
{
    std::mutex mutex;
    std::unordered_map<const void*, std::shared_ptr<Object>> objects;
};

// Never destroyed: queue workers may look handles up while the process exits.
Listing& TheListing()
{
    static auto* pListing = new Listing;
    return *pListing;
}

// The listed object behind `handle` when it is of `kind` and the application still holds a reference to it;
// the listing's end otherwise. The caller holds the listing's lock.
auto FindReferenced(Listing& listing, const void* handle, Kind kind)
{
    auto found = listing.objects.find(handle);
    const bool bReferenced = found != listing.objects.end() && found->second->GetKind() == kind &&
                             found->second->ReferenceCount() != 0;
    return bReferenced ? found : listing.objects.end();
}

} // namespace

Object::Object(Kind kind) : m_Kind(kind)
{
    ++LiveCounts()[static_cast<size_t>(kind)];
}

Object::~Object()
{
    if (m_pHandle != nullptr)
    {
        ForgetObjectMetadata(m_pHandle);
    }
    --LiveCounts()[static_cast<size_t>(m_Kind)];
}

void Registry::Add(const std::shared_ptr<Object>& object, const void* handle)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    object->m_pHandle = handle;
    object->m_nReferences = 1;
    object->m_nPins = 0;
    listing.objects[handle] = object;
}

std::shared_ptr<Object> Registry::Lookup(const void* handle, Kind kind)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    auto found = listing.objects.find(handle);
    if (found == listing.objects.end() || found->second->GetKind() != kind)
    {
        return nullptr;
    }
    return found->second;
}

bool Registry::Retain(const void* handle, Kind kind)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    auto found = FindReferenced(listing, handle, kind);
    if (found == listing.objects.end())
    {
        return false;
    }
    ++found->second->m_nReferences;
    return true;
}

bool Registry::Release(const void* handle, Kind kind)
{
    std::shared_ptr<Object> last;
    {
        Listing& listing = TheListing();
        std::lock_guard<std::mutex> lock(listing.mutex);
        auto found = FindReferenced(listing, handle, kind);
        if (found == listing.objects.end())
        {
            return false;
        }
        if (--found->second->m_nReferences == 0 && found->second->m_nPins == 0)
        {
            last = std::move(found->second);
            listing.objects.erase(found);
        }
    }
    // `last` dies here, outside the lock: a dying queue joins its worker, which may be looking up handles.
    return true;
}

void Registry::Pin(const void* handle)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    auto found = listing.objects.find(handle);
    if (found != listing.objects.end())
    {
        ++found->second->m_nPins;
    }
}

void Registry::Unpin(const void* handle)
{
    std::shared_ptr<Object> last;
    {
        Listing& listing = TheListing();
        std::lock_guard<std::mutex> lock(listing.mutex);
        auto found = listing.objects.find(handle);
        if (found == listing.objects.end() || found->second->m_nPins == 0)
        {
            return;
        }
        if (--found->second->m_nPins == 0 && found->second->m_nReferences == 0)
        {
            last = std::move(found->second);
            listing.objects.erase(found);
        }
    }
}

bool Registry::IsListed(const void* handle)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    return listing.objects.count(handle) != 0;
}

unsigned long long CountLiveObjects(const std::string& strKind)
{
    unsigned long long nTotal = 0;
    for (size_t i = 0; i < g_nKinds; ++i)
    {
        if ((strKind.empty() && i >= static_cast<size_t>(Kind::Context)) || strKind == g_KindNames[i])
        {
            nTotal += LiveCounts()[i].load();
        }
    }
    return nTotal;
}

} // namespace StandIn::CL
