#pragma once
// Rules of the property rows shared by the panes.

#include <string>
#include <string_view>

// Row icons, chosen by the property's name (ignoring case).
enum PropertyImage { kImageProperty = 0, kImageHref = 1, kImageType = 2, kImageValue = 3 };
int PropertyImageFor(std::string_view name);

class CListRows;
class CXMLEditorDoc;

// What AddPropertyRow did.
enum class AddRowResult { Ignored, Added, Overwritten, Kept };

// Adds a row for name and value, or, when a row with the same name exists (letter
// case counts), asks through the prompt layer whether to overwrite its value. An
// empty name or value adds nothing and asks nothing.
AddRowResult AddPropertyRow(CListRows& rows, const std::string& strName, const std::string& strValue);

// Delete all properties, from either pane: asks first, then empties the rows as one
// undo step of doc (null: none), and the selected element's record follows as the
// step ends. False when the answer was No.
bool DeleteAllPropertyRows(CXMLEditorDoc* doc, CListRows& rows);
