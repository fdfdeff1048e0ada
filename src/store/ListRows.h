#pragma once
// The report list's rows: the property pane's working copy of the selected
// element's properties. Plain C++; a Qt adapter shows it in a view.

#include <string>
#include <string_view>
#include <vector>

#include "store/ObserverList.h"

struct ListRow {
    std::string name;  // column 0
    std::string value; // column 1
    int image = 0;
    bool selected = false;
};

class IListObserver {
public:
    virtual ~IListObserver() = default;
    virtual void OnBeginInsert(int /*row*/) {}
    virtual void OnEndInsert() {}
    virtual void OnBeginRemove(int /*first*/, int /*last*/) {}
    virtual void OnEndRemove() {}
    virtual void OnRowChanged(int /*row*/) {}       // text or image
    virtual void OnSelectionChanged(int /*row*/) {} // selected flag of one row; -1: several rows
};

class CListRows {
public:
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }

    // Inserts a row at index (clamped to the count) with column 0 text and image;
    // returns its index.
    int InsertItem(int index, std::string_view name, int image);
    bool SetItemText(int row, int column, std::string_view text);
    std::string GetItemText(int row, int column) const; // empty when out of range
    int GetItemImage(int row) const;                    // -1 when out of range
    bool DeleteItem(int row);
    void DeleteAllItems();

    // Next row after start (-1: from the first) whose column 0 equals name ignoring
    // case (the list's own string search), or -1.
    int FindItem(std::string_view name, int start = -1) const;
    // Next selected row after start (-1: from the first), or -1.
    int GetNextSelected(int start = -1) const;
    bool SetSelected(int row, bool selected);
    void ClearSelection();
    bool IsSelected(int row) const;

    const ListRow* Row(int row) const;

    void AddObserver(IListObserver* observer);
    void RemoveObserver(IListObserver* observer);

private:
    bool InRange(int row) const { return row >= 0 && row < GetItemCount(); }

    std::vector<ListRow> m_rows;
    CObserverList<IListObserver> m_observers;
};
