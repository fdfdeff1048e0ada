#include "props/PropertyDrop.h"

#include <string>
#include <utility>
#include <vector>

#include "base/TextServices.h"
#include "model/EditStep.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "services/Prompt.h"
#include "store/ListRows.h"

CPropertyDrop::CPropertyDrop(CXMLEditorDoc& doc, CListRows& rows) : m_doc(doc), m_rows(rows) {}

TreeItem CPropertyDrop::FindDropTarget(TreeItem hitItem, TreeItem source) const
{
    if (!m_doc.Tree().IsElement(hitItem) || hitItem == source)
        return {};
    return hitItem;
}

bool CPropertyDrop::Drop(TreeItem source, TreeItem target, bool copy)
{
    if (!FindDropTarget(target, source))
        return false;
    // The whole drop is one step: what reaches the target and what leaves the list.
    CEditStep step(m_doc, str::kStepDrop);
    // The source's record holds the rows as they are now, unstored edits included.
    m_doc.StoreItemProperties(source);
    // Taken before the first question: the rows do not change while it is asked.
    std::vector<int> selected;
    for (int row = m_rows.GetNextSelected(); row >= 0; row = m_rows.GetNextSelected(row))
        selected.push_back(row);
    // Rows written to the target leave the list on a move; a row whose overwrite was
    // declined stays, or its property would be lost from both elements.
    std::vector<int> written;
    for (const int row : selected) {
        const ListRow* r = m_rows.Row(row);
        const std::string name = r->name, value = r->value;
        bool done = m_doc.SetItemProperty(target, name, value, false);
        if (!done) {
            const std::string question = text::Format(str::kDropPropertyExistsAsk, {name});
            if (Prompt().MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes)
                done = m_doc.SetItemProperty(target, name, value, true);
        }
        if (done)
            written.push_back(row);
    }
    if (!copy) {
        for (auto it = written.rbegin(); it != written.rend(); ++it)
            m_rows.DeleteItem(*it);
    }
    return true;
}
