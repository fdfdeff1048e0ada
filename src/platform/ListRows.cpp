/*
 * Holds rows with two texts, an image and a selected flag, and reports changes to its observers.
 * Inserting and removing rows happens between a begin and an end notification, so at the begin
 * observers still see the old rows; text and selection changes are reported once, afterwards.
 * Observers are kept as plain pointers and not owned, so each must be removed before it is
 * destroyed.
 */
#include "platform/ListRows.h"

#include <algorithm>

#include "platform/TextServices.h"

// Goes by index and rereads the size, because an observer may add another during the call and make
// the vector reallocate; the new one is then called in the same round. Calls can nest, and just
// the outermost one closes the gaps RemoveObserver left.
template <class F>
void CListRows::Notify(F&& f)
{
    ++m_notifyDepth;
    for (size_t k = 0; k < m_observers.size(); ++k) {
        if (IListObserver* o = m_observers[k])
            f(*o);
    }
    if (--m_notifyDepth == 0 && m_observerHoles) {
        std::erase(m_observers, nullptr);
        m_observerHoles = false;
    }
}

int CListRows::InsertItem(int index, std::string_view name, int image)
{
    // With 3 rows, -1 becomes 0 and 10 becomes 3, which appends; the caller gets the row really
    // used.
    const int row = std::clamp(index, 0, GetItemCount());
    Notify([&](IListObserver& o) { o.OnBeginInsert(row); });
    ListRow r;
    r.name = std::string(name);
    r.image = image;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    Notify([](IListObserver& o) { o.OnEndInsert(); });
    return row;
}

bool CListRows::SetItemText(int row, int column, std::string_view text)
{
    if (!InRange(row) || column < 0 || column > 1)
        return false;
    (column == 0 ? m_rows[row].name : m_rows[row].value) = std::string(text);
    Notify([&](IListObserver& o) { o.OnRowChanged(row); });
    return true;
}

std::string CListRows::GetItemText(int row, int column) const
{
    if (!InRange(row) || column < 0 || column > 1)
        return {};
    return column == 0 ? m_rows[row].name : m_rows[row].value;
}

int CListRows::GetItemImage(int row) const { return InRange(row) ? m_rows[row].image : -1; }

bool CListRows::DeleteItem(int row)
{
    if (!InRange(row))
        return false;
    // Both ends of the range are included, so a single row is given twice.
    Notify([&](IListObserver& o) { o.OnBeginRemove(row, row); });
    m_rows.erase(m_rows.begin() + row);
    Notify([](IListObserver& o) { o.OnEndRemove(); });
    return true;
}

void CListRows::DeleteAllItems()
{
    // Without this, last would be -1 and observers would be told of an impossible range.
    if (m_rows.empty())
        return;
    const int last = GetItemCount() - 1;
    Notify([&](IListObserver& o) { o.OnBeginRemove(0, last); });
    m_rows.clear();
    Notify([](IListObserver& o) { o.OnEndRemove(); });
}

int CListRows::FindItem(std::string_view name, int start) const
{
    // start itself is left out: -1 searches from the top, and passing the last hit finds the next.
    // The search does not wrap round.
    for (int row = std::max(start + 1, 0); row < GetItemCount(); ++row) {
        if (text::EqualsNoCase(m_rows[row].name, name))
            return row;
    }
    return -1;
}

int CListRows::GetNextSelected(int start) const
{
    for (int row = std::max(start + 1, 0); row < GetItemCount(); ++row) {
        if (m_rows[row].selected)
            return row;
    }
    return -1;
}

bool CListRows::SetSelected(int row, bool selected)
{
    if (!InRange(row))
        return false;
    if (m_rows[row].selected != selected) {
        m_rows[row].selected = selected;
        Notify([&](IListObserver& o) { o.OnSelectionChanged(row); });
    }
    return true;
}

// Clears all flags before notifying once. If just row 2 was selected, 2 is reported; if rows 2 and
// 5 were, -1 is.
void CListRows::ClearSelection()
{
    int changed = 0;
    int only = -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (m_rows[row].selected) {
            m_rows[row].selected = false;
            ++changed;
            only = row;
        }
    }
    if (changed > 0) {
        const int reported = changed == 1 ? only : -1;
        Notify([&](IListObserver& o) { o.OnSelectionChanged(reported); });
    }
}

bool CListRows::IsSelected(int row) const { return InRange(row) && m_rows[row].selected; }

// The pointer is good until rows are next inserted or deleted.
const ListRow* CListRows::Row(int row) const { return InRange(row) ? &m_rows[row] : nullptr; }

void CListRows::AddObserver(IListObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CListRows::RemoveObserver(IListObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end())
        return;
    // Erasing here would shift the later observers under Notify's index: with B at 1 removing
    // itself, C would move to 1 and be skipped.
    if (m_notifyDepth > 0) {
        *it = nullptr;
        m_observerHoles = true;
    } else {
        m_observers.erase(it);
    }
}
