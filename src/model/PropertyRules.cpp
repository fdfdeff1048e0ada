/*
 * Carries out property row changes that may need the user's consent, and picks a row's icon.
 * Adding scans the rows for the name first, so a question comes up only on a clash, and a new row
 * goes to the end. Icons ignore case but clashes do not: Value and VALUE can be two rows with the
 * same icon.
 */
#include "model/PropertyRules.h"

#include "base/TextServices.h"
#include "model/EditStep.h"
#include "model/StringTable.h"
#include "services/Prompt.h"
#include "store/ListRows.h"

int PropertyImageFor(std::string_view name)
{
    if (text::EqualsNoCase(name, "VALUE"))
        return kImageValue;
    if (text::EqualsNoCase(name, "TYPE"))
        return kImageType;
    if (text::EqualsNoCase(name, "HREF"))
        return kImageHref;
    return kImageProperty;
}

AddRowResult AddPropertyRow(CListRows& rows, const std::string& strName, const std::string& strValue)
{
    if (strName.empty() || strValue.empty())
        return AddRowResult::Ignored;
    // Only a name equal byte for byte is the same property (compared in place: a parse
    // of many pairs looks through every row once per pair).
    for (int row = 0; row < rows.GetItemCount(); ++row) {
        if (rows.Row(row)->name != strName)
            continue;
        // Any answer but Yes keeps the old value and ends the scan.
        if (Prompt().MessageBox(str::kPropertyExists, MsgButtons::YesNo, MsgIcon::None) != MsgAnswer::Yes)
            return AddRowResult::Kept;
        rows.SetItemText(row, 1, strValue);
        return AddRowResult::Overwritten;
    }
    const int row = rows.InsertItem(rows.GetItemCount(), strName, PropertyImageFor(strName));
    rows.SetItemText(row, 1, strValue);
    return AddRowResult::Added;
}

bool DeleteAllPropertyRows(CXMLEditorDoc* doc, CListRows& rows)
{
    if (Prompt().MessageBox(str::kDeleteAllPropertiesAsk, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return false;
    // Opened after the answer, so a No makes no step, and before the rows are emptied; it lasts
    // until the return.
    CEditStep step(doc, str::kStepDeleteAllProperties);
    rows.DeleteAllItems();
    return true;
}
