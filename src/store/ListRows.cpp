/*
 * Keeps the rows in a vector and reports edits to the observers. Insertions and removals are
 * bracketed: the begin call comes while the vector still holds the old rows, the end call once it
 * has changed. Text and selection changes are reported once, after the fact. Rows are known by
 * index alone, so an insertion or removal renumbers those behind it.
 */
#include "store/ListRows.h"

#include <algorithm>

#include "base/TextServices.h"

int CListRows::InsertItem(int index, std::string_view name, int image)
{
    // With 3 rows, index 10 becomes 3 and appends; -1 becomes 0.
    const int row = std::clamp(index, 0, GetItemCount());
    m_observers.Notify([&](IListObserver& o) { o.OnBeginInsert(row); });
    ListRow r;
    r.name = std::string(name);
    r.image = image;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    m_observers.Notify([](IListObserver& o) { o.OnEndInsert(); });
    return row;
}

bool CListRows::SetItemText(int row, int column, std::string_view text)
{
    if (!InRange(row) || column < 0 || column > 1)
        return false;
    (column == 0 ? m_rows[row].name : m_rows[row].value) = std::string(text);
    m_observers.Notify([&](IListObserver& o) { o.OnRowChanged(row); });
    return true;
}

std::string CListRows::GetItemText(int row, int column) const
{
    if (!InRange(row) || column < 0 || column > 1)
        return {};
    return column == 0 ? m_rows[row].name : m_rows[row].value;
}

int CListRows::GetItemImage(int row) const
{
    return InRange(row) ? m_rows[row].image : -1;
}

bool CListRows::DeleteItem(int row)
{
    if (!InRange(row))
        return false;
    m_observers.Notify([&](IListObserver& o) { o.OnBeginRemove(row, row); });
    // A selected row takes its flag with it; no OnSelectionChanged follows.
    m_rows.erase(m_rows.begin() + row);
    m_observers.Notify([](IListObserver& o) { o.OnEndRemove(); });
    return true;
}

void CListRows::DeleteAllItems()
{
    // An empty list would otherwise report the range 0 to -1.
    if (m_rows.empty())
        return;
    const int last = GetItemCount() - 1;
    m_observers.Notify([&](IListObserver& o) { o.OnBeginRemove(0, last); });
    m_rows.clear();
    m_observers.Notify([](IListObserver& o) { o.OnEndRemove(); });
}

int CListRows::FindItem(std::string_view name, int start) const
{
    // The search begins behind start, so passing the last hit back in finds the next one.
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
        m_observers.Notify([&](IListObserver& o) { o.OnSelectionChanged(row); });
    }
    return true;
}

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
        // If only row 5 was selected, 5 is reported; if 2 and 5 were, -1. All flags are already
        // cleared by then.
        const int reported = changed == 1 ? only : -1;
        m_observers.Notify([&](IListObserver& o) { o.OnSelectionChanged(reported); });
    }
}

bool CListRows::IsSelected(int row) const
{
    return InRange(row) && m_rows[row].selected;
}

// The pointer goes into the vector: use it before the next insertion or removal, which may move or
// destroy the row.
const ListRow* CListRows::Row(int row) const
{
    return InRange(row) ? &m_rows[row] : nullptr;
}

void CListRows::AddObserver(IListObserver* observer)
{
    m_observers.Add(observer);
}

void CListRows::RemoveObserver(IListObserver* observer)
{
    m_observers.Remove(observer);
}
