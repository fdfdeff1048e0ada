#pragma once
// The program's string table: every message, caption, menu text and prompt the
// user sees, defined once and used by name. Texts are kept exactly as the
// program has always shown them, spelling included.

namespace str {

// Application and document template.
inline constexpr char kAppTitle[] = "Veltrin";
inline constexpr char kOrganization[] = "Quenmark";
inline constexpr char kUntitled[] = "Untitled";
inline constexpr char kFileFilter[] = "*.xml";
inline constexpr char kFileFilterName[] = "XML Document";
inline constexpr char kDefaultExtension[] = ".xml";
inline constexpr char kReady[] = "Ready";
inline constexpr char kIndicatorCaps[] = "CAP";
inline constexpr char kIndicatorNum[] = "NUM";
inline constexpr char kIndicatorScroll[] = "SCRL";

// The desktop (our own): the file dialogs' kinds, the command line's hints.
inline constexpr char kOtherXmlFileKinds[] =
    "*.xsd *.xsl *.xslt *.svg *.xhtml *.rss *.atom *.plist *.config *.csproj *.vbproj *.vcxproj *.props "
    "*.targets *.nuspec *.resx *.xaml *.wsdl *.kml *.gpx *.opml *.xul *.ui *.qrc";
inline constexpr char kAllFilesFilter[] = "All files (*)";
inline constexpr char kCliOneFileOnly[] = "Veltrin opens one FILE at a time: name just one.";

// Loading.
inline constexpr char kFailedCreateDocument[] = "Failed to create XML document!";
inline constexpr char kErrorOnLine[] = "Error on line %d. Found %S while expecting %S\r\n";
inline constexpr char kProcessingError[] = "Some error occured while processing the XML!";
inline constexpr char kOutOfMemory[] = "Cannot allocate enough memory!";
// Our own: a file that cannot be opened at all (%s: the path, %s: the reason).
inline constexpr char kCannotOpenFile[] = "Cannot open the file \"%s\": %s.";
// Our own: the status bar while a large file loads or saves (%s: the file's name).
inline constexpr char kOpeningFile[] = "Opening %s...";
inline constexpr char kSavingFile[] = "Saving %s...";
inline constexpr char kCancelLoad[] = "Cancel";
inline constexpr char kCancelLoadTip[] = "Stop loading the file (Esc)";
inline constexpr char kCancelValidationTip[] = "Stop validating the document (Esc)";
// Beside the bar, when the file's size is not known (a pipe): %s is ShortByteSize's.
inline constexpr char kBytesRead[] = "%s read";

// Saving (our own: the framework's messages had no fixed text).
inline constexpr char kCannotSaveFile[] = "Cannot save the file \"%s\": %s. The file on disk was not changed.";
// A save written into the existing file that broke off (%s: the path, %s: the reason,
// %s: the temporary, which holds the whole text).
inline constexpr char kSaveLeftIncomplete[] =
    "Cannot save the file \"%s\": %s. The file on disk is incomplete now; the whole new text is in \"%s\".";
inline constexpr char kSaveChanges[] = "Save changes to %s?";
// The saved text would not fit (%s: the path, %s: its size, %s: the space free there).
inline constexpr char kNotEnoughSpace[] =
    "Cannot save the file \"%s\": the saved text takes %s, but only %s are free on its disk. "
    "The file on disk was not changed.";
// Sizes: "4.3 GB (4,294,967,296 bytes)" (%s: the value, %s: the unit, %s: the bytes), "512 bytes";
// in short "4.3 GB".
inline constexpr char kByteSize[] = "%s %s (%s bytes)";
inline constexpr char kShortByteSize[] = "%s %s";
inline constexpr char kByteCount[] = "%s bytes";
inline constexpr const char* kByteUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
// What the save format cannot keep (%s: what DescribeDroppedMarkup names, %s: the verb
// that agrees with it, kIs or kAre): the markers of CDATA sections in a text that mixes
// them with plain text.
inline constexpr char kDroppedMarkupQuestion[] = "This file has %s, which %s not saved. Save anyway?";
inline constexpr char kDroppedMarkupNote[] = "Note: this file has %s, which %s not saved.";
inline constexpr char kIs[] = "is";
inline constexpr char kAre[] = "are";
inline constexpr char kOneCdataSection[] = "the markers of 1 CDATA section";
inline constexpr char kCdataSections[] = "the markers of %d CDATA sections";

// Validation against a schema (our own). Problems are libxml2's own messages; these
// are the engine's (%s: a path or a location).
inline constexpr char kSchemaCannotRead[] = "Cannot read the schema \"%s\": %s.";
inline constexpr char kSchemaKindUnknown[] =
    "Cannot tell which kind of schema \"%s\" is: an XML Schema (.xsd), a RELAX NG schema (.rng) or a DTD (.dtd).";
inline constexpr char kSchemaNotLocal[] =
    "The schema location \"%s\" is not a local file: schemas are read only from local files, never from the "
    "network.";
inline constexpr char kSchemaHasErrors[] = "The schema \"%s\" has errors and cannot be used.";
inline constexpr char kDoctypeDtdHasErrors[] = "The DTD of the document's DOCTYPE has errors and cannot be used.";
// A schema's message with its place (%s: the file, %d: the line, %s: libxml2's message).
inline constexpr char kSchemaMessageAt[] = "%s:%d: %s";
inline constexpr char kSchemaNoneNamed[] =
    "The document names no schema: its root element has no xsi:noNamespaceSchemaLocation or xsi:schemaLocation, "
    "and it has no DOCTYPE with a DTD.";
inline constexpr char kSchemaLocationsUnpaired[] =
    "The xsi:schemaLocation \"%s\" does not pair each namespace with a location.";
inline constexpr char kValidateNothing[] = "There is nothing to validate: the document has no element.";
inline constexpr char kValidateDocumentChanged[] = "The document changed while it was being validated.";
inline constexpr char kValidateOutOfMemory[] = "Not enough memory to validate the document.";
// The namespace errors a namespace-aware parser reports (%s: prefix, %s: name[, %s: element]).
inline constexpr char kNamespacePrefixUndefined[] = "Namespace prefix %s on %s is not defined";
inline constexpr char kAttributePrefixUndefined[] = "Namespace prefix %s for %s on %s is not defined";

// Start-up.
inline constexpr char kFailedInitialize[] = "Failed to initialize COM! Program terminate!";

// Tree pane: renaming in place.
inline constexpr char kEscapeCharsRemoved[] = "Escape character found in item's name. All escape characters removed!";
inline constexpr char kEmptyNameNotAllowed[] = "Empty names not allowed! Adding ficticious char!";
inline constexpr char kFicticiousName[] = "A";

// Property pane.
inline constexpr char kPropertyExists[] =
    "Such a property already exists for this item. \nClick 'Yes' if you wish to overwrite it!";
inline constexpr char kSelectItemFirst[] = "Select an item from the list first!";
inline constexpr char kColumnProperty[] = "Property";
inline constexpr char kColumnValue[] = "Value";
inline constexpr char kDeleteAllPropertiesAsk[] = "Are you sure you want to delete all properties for this item?";

// Property pane: the property commands and the value editor.
inline constexpr char kEnterNameAndValue[] = "Please, enter name and value for this property!";
inline constexpr char kIncorrectInput[] = "Incorrect input!";
inline constexpr char kZeroLengthValue[] =
    "Entering a zero-length property value is not recommended!\nStill sure you want to continue?";

// Dialogs: the labels and buttons that several dialogs share.
inline constexpr char kDlgName[] = "Name:";
inline constexpr char kDlgValue[] = "Value:";
inline constexpr char kDlgOk[] = "OK";
inline constexpr char kDlgCancel[] = "Cancel";
// Add Property (template 131) and Parse property string (template 174).
inline constexpr char kAddPropertyCaption[] = "Add Property";
inline constexpr char kAddPropertyGroup[] = "Property ";
inline constexpr char kParsePropertyCaption[] = "Parse property string";
inline constexpr char kParsePropertyLabel[] = "Property string:";
inline constexpr char kParsePropertyButton[] = "&Parse";

// Menus (main menu 128).
inline constexpr char kMenuFile[] = "&File";
inline constexpr char kMenuEdit[] = "&Edit";
inline constexpr char kMenuView[] = "&View";
inline constexpr char kMenuActions[] = "&Actions";
inline constexpr char kMenuHelp[] = "&Help";

inline constexpr char kMenuNew[] = "&New\tCtrl+N";
inline constexpr char kMenuOpen[] = "&Open...\tCtrl+O";
inline constexpr char kMenuSave[] = "&Save\tCtrl+S";
inline constexpr char kMenuSaveAs[] = "Save &As...";
inline constexpr char kMenuExit[] = "E&xit";
inline constexpr char kMenuFind[] = "Find...\tCtrl+F";
// Our own: the XPath pane and the path of the selection (also in the tree's context menu).
inline constexpr char kMenuFindXPath[] = "Find by XPath...\tCtrl+Shift+F";
inline constexpr char kMenuCopyXPath[] = "Copy &XPath";
inline constexpr char kMenuXPathPane[] = "&XPath Pane";
// Our own: validation and the Problems pane.
inline constexpr char kMenuValidate[] = "&Validate\tF7";
inline constexpr char kMenuChooseSchema[] = "Choose &schema...";
inline constexpr char kMenuUseDocumentSchema[] = "Use the d&ocument's schema";
inline constexpr char kMenuProblemsPane[] = "&Problems Pane";
inline constexpr char kMenuCut[] = "Cu&t\tCtrl+X";
inline constexpr char kMenuCopy[] = "&Copy\tCtrl+C";
inline constexpr char kMenuPaste[] = "&Paste\tCtrl+V";
inline constexpr char kMenuToolbar[] = "&Toolbar";
inline constexpr char kMenuStatusBar[] = "&Status Bar";
inline constexpr char kMenuAddProperty[] = "&Add property...";
inline constexpr char kMenuDeleteProperty[] = "&Delete property";
inline constexpr char kMenuDeleteAllProperties[] = "Delete all properties";
inline constexpr char kMenuParsePropertyString[] = "Parse property string...";
inline constexpr char kMenuDeleteItem[] = "Delete item";
inline constexpr char kMenuInsertItem[] = "Insert item";
inline constexpr char kMenuExpandAll[] = "Expand all";
inline constexpr char kMenuCollapseAll[] = "Collapse all";
inline constexpr char kMenuMoveItemUp[] = "Move item up";
inline constexpr char kMenuMoveItemDown[] = "Move item down";
// Our own: the comment commands (Ctrl+/ is Comment out's and Uncomment's one key).
inline constexpr char kMenuInsertComment[] = "Insert comment...\tCtrl+Shift+C";
inline constexpr char kMenuCommentOut[] = "Comment out\tCtrl+/";
inline constexpr char kMenuUncomment[] = "Uncomment\tCtrl+/";
inline constexpr char kMenuOtherProducts[] = "&Other great products...";
inline constexpr char kMenuAbout[] = "&About Veltrin...";

// Context menus (130): property pane "0", tree pane "1".
inline constexpr char kCtxParsePropertyString[] = "&Parse property string...";
inline constexpr char kCtxCopyToClipboard[] = "&Copy to clipboard";
inline constexpr char kCtxPasteFromClipboard[] = "&Paste from clipboard";
inline constexpr char kCtxDeleteAllProperties[] = "Delete a&ll properties";
inline constexpr char kCtxDeleteItem[] = "&Delete item";
inline constexpr char kCtxInsertItem[] = "&Insert item";
inline constexpr char kCtxEditItem[] = "Edit item";
inline constexpr char kCtxInsertComment[] = "Insert co&mment...";
inline constexpr char kCtxCommentOut[] = "Comment ou&t";
inline constexpr char kCtxUncomment[] = "&Uncomment";

// Prompts: status-bar text, then "\n" and the tool tip where there is one.
inline constexpr char kPromptCopyToClipboard[] = "Copy the text of the item to clipboard";
inline constexpr char kPromptPasteFromClipboard[] = "Paste a text from the clipboard";
inline constexpr char kPromptDeleteProperty[] = "Delete the selected property";
inline constexpr char kPromptAddProperty[] = "Add a new property to the selected item";
inline constexpr char kPromptDeleteAllProperties[] =
    "Delete all properties of the selected item\nDelete all properties";
inline constexpr char kPromptDeleteItem[] = "Delete the selected item\nDelete item";
inline constexpr char kPromptInsertItem[] = "Insert new item as child of the selected node\nInsert new item";
inline constexpr char kPromptFind[] = "Find a string in the XML file\nFind string";
// Our own: the XPath pane's commands.
inline constexpr char kPromptFindXPath[] = "Find the items an XPath expression selects\nFind by XPath";
inline constexpr char kPromptCopyXPath[] = "Copy the XPath of the selected item to the clipboard\nCopy XPath";
inline constexpr char kPromptNextHit[] = "Select the next item the XPath pane lists";
inline constexpr char kPromptPreviousHit[] = "Select the previous item the XPath pane lists";
// Our own: validation and the Problems pane's commands.
inline constexpr char kPromptValidate[] = "Validate the document against its schema and list its problems\nValidate";
inline constexpr char kPromptChooseSchema[] = "Choose the schema file to validate the document against\nChoose schema";
inline constexpr char kPromptUseDocumentSchema[] =
    "Validate against the schema the document names instead of the one chosen\nUse the document's schema";
inline constexpr char kPromptNextProblem[] = "Select the item of the next problem the Problems pane lists";
inline constexpr char kPromptPreviousProblem[] = "Select the item of the previous problem the Problems pane lists";
inline constexpr char kPromptExpandAll[] = "Expand all tree view items\nExpand all";
inline constexpr char kPromptCollapseAll[] = "Collapse all tree view items\nColapse all";
inline constexpr char kPromptParsePropertyString[] = "Parse a given property string\nParse property string";
inline constexpr char kPromptMoveItemUp[] = "Move selected tree view item up\nMove item up";
inline constexpr char kPromptMoveItemDown[] = "Move selected tree view item down\nMove item down";
inline constexpr char kPromptInsertComment[] =
    "Insert a new comment as the last child of the selected element, or after the selected item\nInsert comment";
inline constexpr char kPromptCommentOut[] =
    "Make the selected item and everything in it one comment, as the file would hold it\nComment out";
inline constexpr char kPromptUncomment[] = "Make the text of the selected comment items again\nUncomment";
inline constexpr char kPromptToggleComment[] = "Comment out the selected item, or uncomment the selected comment";
// The framework's standard prompts for its own commands.
inline constexpr char kPromptNew[] = "Create a new document\nNew";
inline constexpr char kPromptOpen[] = "Open an existing document\nOpen";
inline constexpr char kPromptSave[] = "Save the active document\nSave";
inline constexpr char kPromptSaveAs[] = "Save the active document with a new name\nSave As";
inline constexpr char kPromptExit[] = "Quit the application; prompts to save documents\nExit";
inline constexpr char kPromptCut[] = "Cut the selection and put it on the Clipboard\nCut";
inline constexpr char kPromptCopy[] = "Copy the selection and put it on the Clipboard\nCopy";
inline constexpr char kPromptPaste[] = "Insert Clipboard contents\nPaste";
inline constexpr char kPromptUndo[] = "Undo the last action\nUndo";
inline constexpr char kPromptAbout[] = "Display program information, version number and copyright\nAbout";
inline constexpr char kPromptNextPane[] = "Switch to the next window pane\nNext Pane";
inline constexpr char kPromptPrevPane[] = "Switch back to the previous window pane\nPrevious Pane";
inline constexpr char kPromptToolbar[] = "Show or hide the toolbar\nToggle ToolBar";
inline constexpr char kPromptStatusBar[] = "Show or hide the status bar\nToggle StatusBar";
inline constexpr char kPromptXPathPane[] = "Show or hide the XPath pane\nToggle XPath Pane";
inline constexpr char kPromptProblemsPane[] = "Show or hide the Problems pane\nToggle Problems Pane";
inline constexpr char kPromptRecentFile[] = "Open this document";

// Command line (our own).
inline constexpr char kCliDescription[] = "Veltrin, a viewer and editor for XML files.";
inline constexpr char kCliFormat[] = "Load FILE and write it in the editor's save format.";
inline constexpr char kCliOutput[] =
    "Write the formatted document to OUT (atomically) instead of standard output; - is standard output.";
inline constexpr char kCliFileArg[] = "The XML file to open; with --format, - reads standard input.";

// Command line, continued (our own).
inline constexpr char kCliOutputName[] = "OUT";
inline constexpr char kCliCannotWriteOutput[] = "Cannot write to standard output: %s.";
inline constexpr char kCliFormatNeedsOneFile[] = "--format needs exactly one FILE.";
inline constexpr char kCliOutputNeedsFormat[] = "-o needs --format.";
inline constexpr char kCliQuiet[] = "Do not print the note about markup that the save format does not keep.";
inline constexpr char kCliQuietNeedsFormat[] = "--quiet needs --format.";
inline constexpr char kCliXPath[] =
    "Print what the XPath 1.0 expression EXPR selects in FILE; may be given several times.";
inline constexpr char kCliXPathName[] = "EXPR";
inline constexpr char kCliNamespace[] = "Bind the prefix P to the namespace URI for --xpath.";
inline constexpr char kCliNamespaceName[] = "P=URI";
inline constexpr char kCliXPathNeedsOneFile[] = "--xpath needs exactly one FILE.";
inline constexpr char kCliFormatOrXPath[] = "--format and --xpath cannot be used together.";
inline constexpr char kCliNamespaceNeedsXPath[] = "--ns needs --xpath.";
inline constexpr char kCliBadNamespace[] = "--ns takes P=URI, a prefix, '=' and a URI: \"%s\".";

// XPath expressions (our own): errors name the position, in characters from 1.
inline constexpr char kXPathSyntaxError[] = "XPath error at position %d: found %s while expecting %s.";
inline constexpr char kXPathFound[] = "\"%s\"";
inline constexpr char kXPathEndOfExpression[] = "the end of the expression";
inline constexpr char kXPathExpectedExpression[] = "an expression";
inline constexpr char kXPathExpectedStep[] = "a location step";
inline constexpr char kXPathExpectedNodeTest[] = "a name or a node test";
inline constexpr char kXPathExpectedCloseParen[] = "\")\"";
inline constexpr char kXPathExpectedCloseBracket[] = "\"]\"";
inline constexpr char kXPathExpectedLiteral[] = "a quoted target or \")\"";
inline constexpr char kXPathExpectedOperator[] = "an operator or the end of the expression";
inline constexpr char kXPathExpectedArgument[] = "\",\" or \")\"";
inline constexpr char kXPathUnterminatedLiteral[] = "XPath error at position %d: the quoted text is not closed.";
inline constexpr char kXPathUnknownAxis[] = "XPath error at position %d: there is no axis \"%s\".";
inline constexpr char kXPathUnknownFunction[] = "XPath error at position %d: there is no function \"%s\".";
inline constexpr char kXPathArgumentCount[] = "XPath error at position %d: %s() takes %s.";
inline constexpr char kXPathNoArguments[] = "no arguments";
inline constexpr char kXPathOneArgument[] = "1 argument";
inline constexpr char kXPathArguments[] = "%d arguments";
inline constexpr char kXPathArgumentRange[] = "%d or %d arguments";
inline constexpr char kXPathAtLeastArguments[] = "at least %d arguments";
inline constexpr char kXPathNotANodeSet[] = "XPath error at position %d: a node-set is needed here.";
inline constexpr char kXPathUnknownPrefix[] =
    "XPath error at position %d: the prefix \"%s\" is not bound to a namespace URI.";
inline constexpr char kXPathVariable[] = "XPath error at position %d: there are no variables ($%s).";
inline constexpr char kXPathTooDeep[] =
    "XPath error at position %d: the expression is nested more than %d levels deep.";
inline constexpr char kXPathCancelled[] = "The XPath evaluation was stopped.";
inline constexpr char kCliValidate[] =
    "Validate FILE against SCHEMA (an .xsd, .rng or .dtd file, or auto for the schema that FILE names) and list "
    "its problems.";
inline constexpr char kCliValidateSchemaName[] = "SCHEMA";
inline constexpr char kCliValidateAuto[] = "auto";
inline constexpr char kCliValidateNeedsOneFile[] = "--validate needs a SCHEMA and exactly one FILE.";
inline constexpr char kCliFormatOrValidate[] = "--format and --validate cannot be combined.";
// One problem (%s: FILE, %s: the item's path, %s: the message), then the verdict, as xmllint prints them.
inline constexpr char kCliProblem[] = "%s: %s: %s";
inline constexpr char kCliValidates[] = "%s validates";
inline constexpr char kCliFailsToValidate[] = "%s fails to validate";
inline constexpr char kCliXPathOrValidate[] = "--xpath and --validate cannot be combined.";

// The XPath pane (our own): the field, the prefix table, what an evaluation found.
inline constexpr char kXPathField[] = "&XPath:";
inline constexpr char kXPathEvaluate[] = "Evaluate";
inline constexpr char kXPathEvaluateTip[] = "Evaluate the expression (Enter)";
inline constexpr char kXPathCancelTip[] = "Stop the evaluation (Esc)";
inline constexpr char kXPathColumnPrefix[] = "Prefix";
inline constexpr char kXPathColumnUri[] = "Namespace URI";
inline constexpr char kXPathEvaluating[] = "Evaluating...";
inline constexpr char kXPathNoHits[] = "No hits";
inline constexpr char kXPathOneHit[] = "1 hit";
inline constexpr char kXPathHits[] = "%s hits"; // %s: the count, digits grouped
inline constexpr char kXPathNumberValue[] = "Number: %s";
inline constexpr char kXPathStringValue[] = "String: %s";
inline constexpr char kXPathBooleanValue[] = "Boolean: %s";

// The bottom panes' result lists (our own): a row leads to an item.
inline constexpr char kResultColumnPath[] = "Path";
inline constexpr char kResultColumnText[] = "Text";
inline constexpr char kResultStale[] = "The document has changed since this list was made.";
inline constexpr char kResultGone[] = "(no longer in the document)";
// The bottom panes' tabs (our own).
inline constexpr char kTabXPath[] = "XPath";
inline constexpr char kTabProblems[] = "Problems";

// The Problems pane (our own): the schema in use in its title, what a validation found.
inline constexpr char kProblemsSchemaNamed[] = "Schema: %s (named by the document)";
inline constexpr char kProblemsSchemasNamed[] = "Schemas: %s and %d more (named by the document)";
inline constexpr char kProblemsDtdNamed[] = "DTD: %s (named by the document's DOCTYPE)";
inline constexpr char kProblemsDtdNamedWithSubset[] =
    "DTD: %s and the DOCTYPE's internal subset (named by the document's DOCTYPE)";
inline constexpr char kProblemsDtdSubset[] = "DTD: the internal subset of the document's DOCTYPE";
inline constexpr char kProblemsSchemaChosen[] = "Schema: %s (chosen)";
inline constexpr char kProblemsNoSchema[] = "Schema: none (the document names none that can be used)";
inline constexpr char kProblemsValidate[] = "Va&lidate";
inline constexpr char kProblemsValidateTip[] = "Validate the document (F7)";
inline constexpr char kProblemsChoose[] = "Choose s&chema...";
inline constexpr char kProblemsChooseTip[] = "Choose the schema file to validate against";
inline constexpr char kProblemsUseDocument[] = "&Document's schema";
inline constexpr char kProblemsUseDocumentTip[] = "Validate against the schema the document names again";
inline constexpr char kProblemsSchemaFilter[] = "Schemas (*.xsd *.rng *.dtd)";
inline constexpr char kProblemsColumnMessage[] = "Message";
inline constexpr char kProblemsValid[] = "The document is valid.";
inline constexpr char kProblemsValidOneWarning[] = "The document is valid, with 1 warning.";
inline constexpr char kProblemsValidWarnings[] = "The document is valid, with %s warnings."; // %s: digits grouped
inline constexpr char kProblemsOne[] = "1 problem";
inline constexpr char kProblemsMany[] = "%s problems"; // %s: the count, digits grouped
inline constexpr char kProblemsValidating[] = "Validating...";
inline constexpr char kProblemsStopped[] = "The validation was stopped.";
inline constexpr char kProblemsNotValidated[] = "The document could not be validated.";
inline constexpr char kProblemWarning[] = "Warning: %s";
inline constexpr char kEllipsis[] = "\u2026"; // where a long text is cut

// Property pane: deleting rows; recent files in the File menu (our own: "&1 path").
inline constexpr char kDeletePropertyAsk[] = "Are you sure, you want to delete selected property?";
inline constexpr char kRecentFileEntry[] = "&%d %s";

// Item commands, the item clipboard and Find.
inline constexpr char kDeleteItemAsk[] = "Are you sure you want to delete this item and all of its siblings?";
inline constexpr char kTypeNameOrValue[] = "Type either name or value or both for this item!";
inline constexpr char kEmptyNamesNotAllowed[] = "Empty names not allowed!";
// Our own: Paste from clipboard onto a text item when the clipboard's text is empty.
inline constexpr char kClipboardHoldsNoText[] = "The clipboard holds no text. The item's text was not changed.";
// Our own: a text or value holding a character that no XML file can hold.
inline constexpr char kTextHoldsUnstorableChar[] =
    "The text holds a character that an XML file cannot hold (%s), so it was not taken. Remove it and try again.";
inline constexpr char kPasteIntoSource[] =
    "Cannot do this because the destination is the same item  or is the subitem of the source!";
inline constexpr char kTextNotFound[] = "Text not found!";
// Our own: what comments, processing instructions, the document type declaration and
// CDATA sections may hold (Edit item, Insert comment, pasting, Uncomment); %s: the
// parser's found and expected texts, or the names.
inline constexpr char kCommentHoldsDashes[] = "A comment cannot hold \"--\" or end with \"-\".";
inline constexpr char kPiNeedsTarget[] =
    "A processing instruction begins with its target, a name (a letter or \"_\" first, then letters, digits, "
    "\"-\", \"_\" or \".\"), then a blank and its data.";
inline constexpr char kPiReservedTarget[] =
    "The target \"%s\" is reserved for the XML declaration: a processing instruction cannot be named so.";
inline constexpr char kPiDataHoldsEnd[] = "The data of a processing instruction cannot hold \"?>\".";
inline constexpr char kDoctypeNotWellFormed[] =
    "This is not a well-formed document type declaration: found %s while expecting %s.";
inline constexpr char kMoreAfterDoctype[] = "more after the declaration's end";
inline constexpr char kDoctypeEnd[] = "the end of the declaration";
inline constexpr char kDoctypeOtherRoot[] =
    "The document type declaration must name the document element \"%s\", not \"%s\".";
inline constexpr char kMarkupNotWellFormed[] = "This text cannot stand in the file: found %s while expecting %s.";
// Our own: Comment out and Uncomment refused (%s: the parser's found and expected texts).
inline constexpr char kCannotCommentOut[] =
    "This item cannot be commented out: its text holds \"--\" or ends with \"-\", which a comment cannot.";
inline constexpr char kUncommentNotWellFormed[] =
    "The comment's text is not well-formed XML here, so it stays a comment: found %s while expecting %s.";
inline constexpr char kCommentTextEnd[] = "the end of the comment's text";
inline constexpr char kUncommentTopLevel[] =
    "Beside the document element stand only comments, processing instructions and one document type declaration "
    "before it: the comment's text holds more, so it stays a comment.";
inline constexpr char kCaptionInsertItem[] = "Insert new item";
inline constexpr char kCaptionEditItem[] = "Edit item";
inline constexpr char kCaptionInsertComment[] = "Insert comment";
inline constexpr char kCaptionFind[] = "Find";
inline constexpr char kLabelName[] = "Name:";
inline constexpr char kLabelValue[] = "Value:";
inline constexpr char kButtonOk[] = "OK";
inline constexpr char kButtonOkAccel[] = "&OK";
inline constexpr char kButtonCancel[] = "Cancel";
inline constexpr char kFindUp[] = "&Up";
inline constexpr char kFindDown[] = "&Down";
inline constexpr char kFindDirection[] = "Direction ";
inline constexpr char kFindString[] = "String to find:";
inline constexpr char kFindMatchCase[] = "Match &case";
inline constexpr char kFindItemNames[] = "Item &names";
inline constexpr char kFindSearchWhere[] = "Search where ";
inline constexpr char kFindProperties[] = "P&roperties";
inline constexpr char kFindItemValues[] = "Item &values";
inline constexpr char kFindWholeWords[] = "Match only &whole words";
inline constexpr char kFindButton[] = "&Find";
inline constexpr char kButtonClose[] = "Close";
// Dropping property rows onto an element that has the name already (formatted with the name).
inline constexpr char kDropPropertyExistsAsk[] =
    "Property '%s' already exists in the drop-target item.\nAre you sure you want to overwrite it?";
// Our own: the one top-level item must be an element; an empty document is not saved.
inline constexpr char kTopLevelNeedsName[] = "The top-level item must be an element: type a name for it.";
inline constexpr char kNothingToSave[] =
    "There is nothing to save: the document has no element yet. The file on disk was not changed.";
// The same where there is no file on disk (an untitled document, or its file gone).
inline constexpr char kNothingToSaveNoFile[] = "There is nothing to save: the document has no element yet.";

// The first-run flag in the profile: shown once, then 0.
inline constexpr char kSettingsSection[] = "Settings";
inline constexpr char kFirstTime[] = "FirstTime";

// The About box and the products dialog.
inline constexpr char kCaptionAbout[] = "About Veltrin";
// %s: the major and minor parts of the program's version ("1.2").
inline constexpr char kAboutVersion[] = "Veltrin Version %s";
inline constexpr char kAboutRights[] = "Copyright \u00a9 2003-2026\nQuenmark\nexample.com/quenmark";
inline constexpr char kCaptionProducts[] = "Other great Quenmark products";
inline constexpr char kButtonCloseAccel[] = "&Close";
inline constexpr char kProduct1Text[] =
    "Tessel, the spreadsheet viewer that opens a million rows in a blink. Click the picture to download it.";
inline constexpr char kProduct2Text[] =
    "Parallax compares two folders or two files side by side. Click to download it.";
inline constexpr char kProduct3Text[] =
    "Ledgerline keeps the accounts of a small firm: invoices, payments and the yearly statement, "
    "on one page each. Click the picture to learn more.";
// Accessible names of the three pictures (our own).
inline constexpr char kProduct1Name[] = "Tessel";
inline constexpr char kProduct2Name[] = "Parallax";
inline constexpr char kProduct3Name[] = "Ledgerline";

// Undo and redo: the menu items, and the names of the steps they show ("Undo Delete item").
inline constexpr char kMenuUndo[] = "&Undo\tCtrl+Z";
inline constexpr char kMenuRedo[] = "&Redo\tCtrl+Y";
inline constexpr char kMenuUndoStep[] = "&Undo %s";
inline constexpr char kMenuRedoStep[] = "&Redo %s";
inline constexpr char kPromptRedo[] = "Redo the previously undone action\nRedo";
inline constexpr char kStepInsertItem[] = "Insert item";
inline constexpr char kStepDeleteItem[] = "Delete item";
inline constexpr char kStepEditItem[] = "Edit item";
inline constexpr char kStepRenameItem[] = "Rename item";
inline constexpr char kStepMoveItemUp[] = "Move item up";
inline constexpr char kStepMoveItemDown[] = "Move item down";
inline constexpr char kStepPaste[] = "Paste";
inline constexpr char kStepPasteLabel[] = "Paste from clipboard";
inline constexpr char kStepInsertComment[] = "Insert comment";
inline constexpr char kStepCommentOut[] = "Comment out";
inline constexpr char kStepUncomment[] = "Uncomment";
inline constexpr char kStepAddProperty[] = "Add property";
inline constexpr char kStepDeleteProperty[] = "Delete property";
inline constexpr char kStepDeleteAllProperties[] = "Delete all properties";
inline constexpr char kStepParseProperties[] = "Parse property string";
inline constexpr char kStepEditValue[] = "Edit value";
inline constexpr char kStepDrop[] = "Drop";
inline constexpr char kStepEdit[] = "Edit";

// The open file changed on disk.
inline constexpr char kFileChangedReload[] = "%s has been changed by another program.\n\nReload it?";
inline constexpr char kFileChangedReloadLoses[] =
    "%s has been changed by another program.\n\nReload it? Your unsaved changes would be lost.";
inline constexpr char kFileGone[] =
    "%s has been deleted or renamed by another program.\n\nThe document is still open here: save it to keep it.";
inline constexpr char kSaveOverChanged[] =
    "%s has been changed by another program since it was opened or saved.\n\nSave over it?";

} // namespace str
