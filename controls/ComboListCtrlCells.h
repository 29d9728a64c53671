#pragma once
#include <map>
#include <utility>

// Which cells of an editable list the owner has described, and whether each may be edited.
// A cell never described is read-only; describing a cell again replaces its flag. Rows and columns
// are kept as given: they need not exist in the list.
class EditableCells {
public:
    void Set(int row, int column, bool editable) { m_editable[{row, column}] = editable; }
    bool IsReadOnly(int row, int column) const
    {
        const auto it = m_editable.find({row, column});
        return it == m_editable.end() || !it->second;
    }

private:
    std::map<std::pair<int, int>, bool> m_editable;
};
