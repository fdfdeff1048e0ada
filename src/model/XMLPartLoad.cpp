#include "model/XMLPartLoad.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "base/SmallBlockPool.h"
#include "model/XMLItem.h"
#include "model/XMLLoader.h"

// One part: its store, its pool (the records its thread makes), its loader.
class CXMLPartLoad::CPart : public IXmlPart {
public:
    CPart(CSharedNames& names, size_t standIns) : m_scope(std::in_place, m_pool), m_loader(m_tree, standIns)
    {
        m_tree.ShareNames(&names);
    }
    ~CPart() override { Discard(); }

    IXmlContentHandler& Handler() override { return m_loader; }
    bool MayHandOver() override { return m_loader.MayHandOver(); }
    void EndBeforeStartTag() override { m_loader.EndBeforeStartTag(); }
    void Discard() override
    {
        // The records were made from this part's pool (unless the window's has adopted
        // it), on whatever thread frees them.
        std::optional<pool::CThreadPool::Scope> scope;
        if (!m_adopted)
            scope.emplace(m_pool);
        for (uint32_t slot = 1; slot < m_tree.SlotCount(); ++slot) {
            if (const uintptr_t data = m_tree.SlotData(slot))
                delete reinterpret_cast<CXMLItem*>(data);
        }
        m_tree.DeleteAllItems();
    }
    void ThreadEnds() override { m_scope.reset(); }
    const DroppedMarkup& Dropped() const { return m_loader.Dropped(); }

    // The slots of the elements open where the part ended, as the tree numbers them.
    std::vector<uint32_t> OpenSlots(const CTreeStore::PartPlace& place, const std::vector<uint32_t>& open) const
    {
        std::vector<uint32_t> slots;
        for (const TreeItem item : m_loader.OpenItems())
            slots.push_back(CTreeStore::PartSlot(place, open, m_tree.SlotOf(item)));
        return slots;
    }

    pool::CThreadPool m_pool;
    CTreeStore m_tree;
    bool m_adopted = false; // the window's pool holds the records now

private:
    std::optional<pool::CThreadPool::Scope> m_scope; // on the part's thread while it builds
    CXMLLoader m_loader;
};

size_t CXMLPartLoad::UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
    return std::max<size_t>(std::thread::hardware_concurrency(), 1);
}

size_t CXMLPartLoad::PartsFor(uint64_t size)
{
    if (size < kThreshold)
        return 1;
    const uint64_t bySize = size / kMinPart;
    return static_cast<size_t>(std::min<uint64_t>({UsableProcessors(), bySize, kMaxParts}));
}

CXMLPartLoad::CXMLPartLoad(const std::string& path, uint64_t size, XmlPartsOptions options) : m_size(size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category());
    m_parts.resize(std::max<size_t>(options.parts, 1));
    m_runner = std::make_unique<CXmlPartsRunner>(fd, size, std::move(options), *this);
    m_runner->Start();
}

CXMLPartLoad::~CXMLPartLoad()
{
    m_runner->Stop();
    m_runner->WaitDone(Clock::time_point::max());
    for (std::thread& thread : m_numbering) {
        if (thread.joinable())
            thread.join();
    }
    // The parts not appended go with their records (the destructor discards them).
}

IXmlPart& CXMLPartLoad::MakePart(size_t index, const XmlSplitPoint* point)
{
    m_parts[index] = std::make_unique<CPart>(m_names, point ? point->open.size() : 0);
    return *m_parts[index];
}

DroppedMarkup CXMLPartLoad::Dropped() const
{
    DroppedMarkup dropped;
    for (const CPart* part : m_kept)
        dropped.cdataSections += part->Dropped().cdataSections;
    return dropped;
}

void CXMLPartLoad::BeginStop()
{
    m_runner->Stop();
}

double CXMLPartLoad::Progress() const
{
    if (m_parsed || m_size == 0)
        return 1.0;
    return double(m_runner->BytesRead()) / double(m_size);
}

bool CXMLPartLoad::Step(CTreeStore& tree, Clock::time_point deadline)
{
    if (m_over)
        return true;
    if (!m_parsed) {
        if (!m_runner->WaitDone(deadline))
            return false;
        m_parsed = true;
        if (m_runner->KeptParts().empty())
            return m_over = true; // failed, stopped, or to load whole: the parts are gone
        if (!Prepare(tree)) {
            m_failedToJoin = true;
            return m_over = true;
        }
    }
    if (!m_prepared) {
        // Numbering the parts runs on threads: the next step looks again until they
        // are done (they take a few milliseconds).
        if (deadline != Clock::time_point::max() && m_numberedCount.load(std::memory_order_acquire) < m_kept.size())
            return false;
        for (std::thread& thread : m_numbering)
            thread.join();
        m_prepared = true;
        if (std::find(m_numbered.begin(), m_numbered.end(), 0) != m_numbered.end()) {
            m_failedToJoin = true; // not built as a load builds: load whole instead
            return m_over = true;
        }
        tree.AdoptNames(m_names);
    }
    m_over = Append(tree, deadline);
    return m_over;
}

// Where each part goes, and the numbering of each on a thread of its own.
bool CXMLPartLoad::Prepare(CTreeStore& tree)
{
    std::vector<const CTreeStore*> stores;
    std::vector<uint32_t> standIns;
    for (const CXmlPartsRunner::KeptPart& kept : m_runner->KeptParts()) {
        m_kept.push_back(m_parts[kept.index].get());
        stores.push_back(&m_kept.back()->m_tree);
        standIns.push_back(kept.point ? static_cast<uint32_t>(kept.point->open.size()) : 0);
    }
    m_places = tree.PlaceParts(stores, standIns);
    m_open.resize(m_kept.size());
    for (size_t k = 1; k < m_kept.size(); ++k) {
        m_open[k] = m_kept[k - 1]->OpenSlots(m_places[k - 1], m_open[k - 1]);
        if (m_open[k].size() != standIns[k])
            return false;
    }
    m_numbered.assign(m_kept.size(), 0);
    for (size_t k = 0; k < m_kept.size(); ++k) {
        auto number = [this, k] {
            m_numbered[k] = m_kept[k]->m_tree.PreparePart(m_places[k], m_open[k]) ? 1 : 0;
            m_numberedCount.fetch_add(1, std::memory_order_release);
        };
        try {
            m_numbering.emplace_back(number);
        } catch (const std::system_error&) {
            number(); // no thread to be had: here
        }
    }
    m_partsUsed = m_kept.size();
    return true;
}

// The parts in turn, until the deadline (each is quick: its pages move).
bool CXMLPartLoad::Append(CTreeStore& tree, Clock::time_point deadline)
{
    while (m_appended < m_kept.size()) {
        CPart& part = *m_kept[m_appended];
        pool::Adopt(part.m_pool); // first: it changes nothing when it fails
        part.m_adopted = true;    // should the append fail, its records are the window pool's
        tree.AppendPart(part.m_tree, m_places[m_appended], m_open[m_appended]);
        ++m_appended;
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
            return m_appended == m_kept.size();
    }
    return true;
}
