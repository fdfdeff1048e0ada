#include "model/PropertyRules.h"

#include "model/StringTable.h"
#include "platform/ListRows.h"
#include "platform/Prompt.h"
#include "platform/TextServices.h"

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
    // The rows' own search ignores case; a candidate counts only when equal byte for byte.
    for (int row = rows.FindItem(strName); row != -1; row = rows.FindItem(strName, row)) {
        if (rows.GetItemText(row, 0) != strName)
            continue;
        if (Prompt().MessageBox(str::kPropertyExists, MsgButtons::YesNo, MsgIcon::None) != MsgAnswer::Yes)
            return AddRowResult::Kept;
        rows.SetItemText(row, 1, strValue);
        return AddRowResult::Overwritten;
    }
    const int row = rows.InsertItem(rows.GetItemCount(), strName, PropertyImageFor(strName));
    rows.SetItemText(row, 1, strValue);
    return AddRowResult::Added;
}
