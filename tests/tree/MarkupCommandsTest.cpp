// The item commands on comments, processing instructions, the DOCTYPE and CDATA
// sections, and Insert comment, Comment out and Uncomment: what each does, undone and
// redone to the same bytes, what each refuses with its message, and the top level's
// rules (one element, the DOCTYPE before it) kept by every command.

#include <gtest/gtest.h>

#include <functional>

#include "base/TextServices.h"
#include "model/ItemRules.h"
#include "model/StringTable.h"
#include "model/XMLContentRules.h"
#include "services/Clipboard.h"
#include "support/TestSupport.h"
#include "tree/TreeFixture.h"
#include "tree/TreeSearch.h"

using namespace treetest;

namespace {

// <!DOCTYPE r> <!--top--> r(<?pi data?> a(<![CDATA[c]]>) s("x") <!--in--> <!--<e k="v">t</e>--> b)
// <?tail?> <!--<?q d?>-->
const char* kDoc =
    "<!DOCTYPE r>,<!--top-->,r(<?pi data?>,a(<![CDATA[c]]>),s(\"x\"),<!--in-->,<!--<e k=\"v\">t</e>-->,b),"
    "<?tail?>,<!--<?q d?>-->";

// The document saved and loaded again: the same items.
std::string Reloaded(Doc& d)
{
    // Saves to memory, writes the bytes to a file in a temporary directory and loads that into a
    // store and document of their own, so nothing of d can leak into the result. If saving gave no
    // bytes, there is nothing to load and the dump is empty.
    CStringSink sink;
    d.doc.SaveTree(sink);
    if (sink.m_bytes.empty())
        return {};
    CTempDir dir;
    const std::string path = dir.File("saved.xml");
    WriteFile(path, sink.m_bytes);
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    // The saved bytes are printed if the load fails, since the temporary file will not be there to
    // look at.
    EXPECT_TRUE(doc.LoadXMLFile(path)) << sink.m_bytes;
    return DumpTree(tree);
}

void Select(Doc& d, const char* label)
{
    d.tree.SelectItem(d[label]);
}

void Paste(Doc& d, const char* text)
{
    // The clipboard lives on between calls, while the scope that puts it in place lasts for one
    // paste only. The text is set anew each time, so nothing remains from the call before.
    static CMemoryClipboard clipboard;
    CClipboardScope scope(clipboard);
    clipboard.SetText(text);
    d.commands.PasteFromClipboard();
}

} // namespace

// Every command on every kind is one step: undone, the bytes and items from before it;
// redone, those after it; and what it leaves loads back as the same items.
TEST(MarkupCommands, EachIsOneStepThatUndoesAndRedoes)
{
    struct Case {
        const char* name;
        const char* step;
        // A std::function, because the helpers below return lambdas that capture their labels and
        // texts, which a plain function pointer cannot hold.
        std::function<void(UndoDoc&)> run;
        const char* after; // a part of the tree's dump after it
    };
    // Returns the action and does not run it; the loop does so later on a fresh document. The
    // pointers are captured by value and stay good, since the arguments are string literals.
    const auto edit = [](const char* label, const char* text) {
        return [label, text](UndoDoc& d) {
            Select(d, label);
            d.commands.EditSelectedItem(text);
        };
    };
    const auto remove = [](const char* label) {
        return [label](UndoDoc& d) {
            Select(d, label);
            // The answer has to be ready before the command asks its question.
            d.prompt.m_answers = {MsgAnswer::Yes};
            d.commands.DeleteSelectedItem();
        };
    };
    // A command on the item of this label.
    const auto on = [](const char* label, void (CItemCommands::*command)()) {
        return [label, command](UndoDoc& d) {
            Select(d, label);
            (d.commands.*command)();
        };
    };
    const auto up = [on](const char* label) { return on(label, &CItemCommands::MoveItemUp); };
    const auto down = [on](const char* label) { return on(label, &CItemCommands::MoveItemDown); };
    const auto commentOut = [on](const char* label) { return on(label, &CItemCommands::CommentOut); };
    // Goes through ToggleComment and not Uncomment, so these rows also show that the toggle on a
    // comment takes the comment away and names its step accordingly.
    const auto uncomment = [on](const char* label) { return on(label, &CItemCommands::ToggleComment); };
    // Cut or copy first, then paste into the second item. The test expects a single step from it,
    // so remembering an item must not make one of its own.
    const auto paste = [](const char* label, const char* into, bool cut) {
        return [label, into, cut](UndoDoc& d) {
            Select(d, label);
            cut ? d.commands.CutItem() : d.commands.CopyItem();
            Select(d, into);
            d.commands.PasteItem();
        };
    };
    const auto drop = [](const char* label, const char* onto, bool copy) {
        return [label, onto, copy](UndoDoc& d) {
            Select(d, label);
            d.commands.DropItem(d[label], d[onto], copy);
        };
    };
    // Edited text may be adjusted: "\r\n" in a comment becomes "\n", and the blanks after a PI's
    // target shrink to one while those inside its data stay. A CDATA text may hold "]]>" and must
    // still load back as one item. Comment out takes the markup as it stands in the saved file,
    // four blanks a level: the child of a gets 8 and its end tag 4.
    const Case cases[] = {
        {"edit a comment", str::kStepEditItem, edit("in", "two\r\nlines"), "  <!--two\nlines-->\n"},
        {"edit a PI", str::kStepEditItem, edit("pi data", "pi   other  data"), "  <?pi other  data?>\n"},
        {"edit the DOCTYPE", str::kStepEditItem, edit("DOCTYPE r", "DOCTYPE r [<!ENTITY e 'v'>]"),
         "<!DOCTYPE r [<!ENTITY e 'v'>]>\n"},
        {"edit a CDATA section", str::kStepEditItem, edit("c", "x ]]> y"), "<![CDATA[x ]]> y]]>\n"},
        {"delete a comment", str::kStepDeleteItem, remove("in"), "  a\n"},
        {"delete a PI", str::kStepDeleteItem, remove("pi data"), "r\n  a\n"},
        {"delete the DOCTYPE", str::kStepDeleteItem, remove("DOCTYPE r"), "<!--top-->\nr\n"},
        {"delete a CDATA section", str::kStepDeleteItem, remove("c"), "  a\n  s\n"},
        {"delete the document element", str::kStepDeleteItem, remove("r"), ""},
        {"move a comment up", str::kStepMoveItemUp, up("in"), "  <!--in-->\n  s\n"},
        {"move a comment before the DOCTYPE", str::kStepMoveItemUp, up("top"), "<!--top-->\n<!DOCTYPE r>\n"},
        {"move a PI down", str::kStepMoveItemDown, down("pi data"), "  a\n"},
        {"move a comment down", str::kStepMoveItemDown, down("in"), "  <!--<e k=\"v\">t</e>-->\n  <!--in-->\n"},
        {"move a PI up past the document element", str::kStepMoveItemUp, up("tail"), "<!--top-->\n<?tail?>\nr\n"},
        {"cut a comment and paste it", str::kStepPaste, paste("in", "b", true), "  b\n    <!--in-->\n"},
        {"copy a PI and paste it", str::kStepPaste, paste("pi data", "b", false), "  b\n    <?pi data?>\n"},
        {"copy a CDATA section and paste it", str::kStepPaste, paste("c", "b", false), "  b\n    <![CDATA[c]]>\n"},
        {"drop a comment", str::kStepDrop, drop("in", "b", false), "  b\n    <!--in-->\n"},
        {"drop a copy of a CDATA section", str::kStepDrop, drop("c", "b", true), "  b\n    <![CDATA[c]]>\n"},
        {"paste a text into a comment", str::kStepPasteLabel,
         [](UndoDoc& d) {
             Select(d, "in");
             Paste(d, "from\r\nthe clipboard");
         },
         "  <!--from\nthe clipboard-->\n"},
        {"paste a text into a PI", str::kStepPasteLabel,
         [](UndoDoc& d) {
             // The target xml-stylesheet is accepted: only the bare name xml, in upper or lower
             // case, is reserved, not every name that begins with it.
             Select(d, "tail");
             Paste(d, "xml-stylesheet href='s.xsl'");
         },
         "<?xml-stylesheet href='s.xsl'?>\n"},
        {"insert a comment into an element", str::kStepInsertComment,
         [](UndoDoc& d) {
             // The selected item decides where the comment goes: into an element, as here with b,
             // but beside any other kind, as the next two rows show.
             Select(d, "b");
             d.commands.InsertComment("new");
         },
         "  b\n    <!--new-->\n"},
        {"insert a comment after a text", str::kStepInsertComment,
         [](UndoDoc& d) {
             Select(d, "x");
             d.commands.InsertComment(" after x ");
         },
         "    \"x\"\n    <!-- after x -->\n"},
        {"insert a comment after the DOCTYPE", str::kStepInsertComment,
         [](UndoDoc& d) {
             // An empty text is allowed for a comment, unlike for a text item or a CDATA section,
             // and comes out as <!---->.
             Select(d, "DOCTYPE r");
             d.commands.InsertComment("");
         },
         "<!DOCTYPE r>\n<!---->\n<!--top-->\n"},
        {"comment out an element", str::kStepCommentOut, commentOut("a"),
         "  <!--<a>\n        <![CDATA[c]]>\n    </a>-->\n"},
        {"comment out a PI", str::kStepCommentOut, commentOut("pi data"), "  <!--<?pi data?>-->\n"},
        {"comment out a CDATA section", str::kStepCommentOut, commentOut("c"), "    <!--<![CDATA[c]]>-->\n"},
        {"comment out a text", str::kStepCommentOut, commentOut("x"), "    <!--x-->\n"},
        {"comment out the DOCTYPE", str::kStepCommentOut, commentOut("DOCTYPE r"), "<!--<!DOCTYPE r>-->\n"},
        {"comment out an element without children", str::kStepCommentOut, commentOut("b"), "  <!--<b></b>-->\n"},
        {"uncomment a text", str::kStepUncomment, uncomment("in"), "    \"x\"\n  \"in\"\n"},
        {"uncomment an element", str::kStepUncomment, uncomment("<e k=\"v\">t</e>"), "  e [k=v]\n    \"t\"\n"},
        {"uncomment a PI at the top level", str::kStepUncomment, uncomment("<?q d?>"), "<?tail?>\n<?q d?>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoDoc d(kDoc);
        const std::string before = d.State();
        c.run(d);
        // Only Delete asks (its question); nothing is refused.
        EXPECT_EQ(d.prompt.m_shown.size(), std::string_view(c.step) == str::kStepDeleteItem ? 1u : 0u);
        const std::string after = d.State();
        // Asserted, because the undo and redo checks further down would say nothing about a
        // command that had no effect.
        ASSERT_NE(after, before);
        EXPECT_NE(d.Dump().find(c.after), std::string::npos) << d.Dump();
        // Checks that the tree in memory has the form a load would give it, for instance that no
        // two items would come back as one.
        EXPECT_EQ(Reloaded(d), d.Dump());
        // The count also covers the composed commands: a drop, or a paste that moves a cut item,
        // is undone in one go and not as an insert and a delete.
        ASSERT_EQ(d.history.Count(), 1);
        EXPECT_EQ(d.history.UndoName(), c.step);
        ASSERT_TRUE(d.doc.Undo());
        EXPECT_EQ(d.State(), before);
        ASSERT_TRUE(d.doc.Redo());
        EXPECT_EQ(d.State(), after);
    }
}

// What would not be well-formed, or would break the top level, is refused with a
// message; nothing changes and no step is made.
TEST(MarkupCommands, RefusedWithAMessage)
{
    struct Case {
        const char* name;
        std::function<void(UndoDoc&)> run;
        // An empty message means the command does nothing and stays silent. It is a std::string
        // since several of the texts are put together by Format.
        std::string message;
    };
    const auto edit = [](const char* label, const char* text) {
        return [label, text](UndoDoc& d) {
            Select(d, label);
            d.commands.EditSelectedItem(text);
        };
    };
    const auto act = [](const char* label, void (CItemCommands::*command)()) {
        return [label, command](UndoDoc& d) {
            Select(d, label);
            (d.commands.*command)();
        };
    };
    // Fills the format in the order the message needs: what was found, then what was expected.
    const auto notWellFormed = [](const char* format, const char* found, const char* expected) {
        return text::Format(format, {found, expected});
    };
    // The rules come from the markup around the label. "a-" is refused because the closing "-->"
    // would turn it into "--->", and "DOCTYPE r><!--x--" because the closing ">" would complete a
    // second item behind the declaration. The name xml is reserved for a PI in any mix of cases,
    // and the message repeats it as typed.
    const Case cases[] = {
        {"a comment holding --", edit("in", "a -- b"), str::kCommentHoldsDashes},
        {"a comment ending in -", edit("in", "a-"), str::kCommentHoldsDashes},
        {"a comment with a control character", edit("in", "a\x01"),
         notWellFormed(str::kMarkupNotWellFormed, "character U+0001", "a character allowed in XML")},
        {"a PI without a target", edit("pi data", " data"), str::kPiNeedsTarget},
        {"a PI target that is not a name", edit("pi data", "9pi data"), str::kPiNeedsTarget},
        {"a PI target xml", edit("pi data", "xml version='1.0'"), text::Format(str::kPiReservedTarget, {"xml"})},
        {"a PI target XmL", edit("pi data", "XmL"), text::Format(str::kPiReservedTarget, {"XmL"})},
        {"PI data holding ?>", edit("pi data", "pi a ?> b"), str::kPiDataHoldsEnd},
        {"a DOCTYPE naming another root", edit("DOCTYPE r", "DOCTYPE s"),
         text::Format(str::kDoctypeOtherRoot, {"r", "s"})},
        {"a DOCTYPE that does not parse", edit("DOCTYPE r", "DOCTYPE r ["),
         notWellFormed(str::kDoctypeNotWellFormed, "end of file", "]>")},
        {"a DOCTYPE followed by more", edit("DOCTYPE r", "DOCTYPE r><!--x--"),
         notWellFormed(str::kDoctypeNotWellFormed, str::kMoreAfterDoctype, str::kDoctypeEnd)},
        {"another declaration", edit("DOCTYPE r", "ELEMENT r ANY"),
         notWellFormed(str::kDoctypeNotWellFormed, "!ELEMENT", "a name")},
        {"an empty CDATA section", edit("c", ""), str::kEmptyNamesNotAllowed},
        {"pasting -- into a comment",
         [](UndoDoc& d) {
             Select(d, "top");
             Paste(d, "x--y");
         },
         str::kCommentHoldsDashes},
        {"inserting a comment with --",
         [](UndoDoc& d) {
             // InsertComment takes the text of the comment and not its markup, so the dashes of
             // these delimiters count as content.
             Select(d, "b");
             d.commands.InsertComment("<!-- nested -->");
         },
         str::kCommentHoldsDashes},
        {"commenting out the document element", act("r", &CItemCommands::CommentOut), ""},
        {"commenting out a text with --",
         [](UndoDoc& d) {
             // The label is prepared through the document, which makes a step of its own. Clearing
             // the history afterwards leaves only the command's doing to be counted; the other
             // rows that prepare something do the same.
             d.doc.SetItemLabel(d["x"], "a--b");
             d.history.Clear();
             Select(d, "x");
             d.commands.CommentOut();
         },
         str::kCannotCommentOut},
        {"commenting out an element holding a comment",
         [](UndoDoc& d) {
             // Comments do not nest: the markup of b would now contain the "--" of the inner
             // comment.
             d.doc.InsertMarkup(d["b"], InsertPos::AtLast(), TreeKind::Comment, "c");
             d.history.Clear();
             Select(d, "b");
             d.commands.CommentOut();
         },
         str::kCannotCommentOut},
        {"uncommenting a text at the top level", act("top", &CItemCommands::Uncomment), str::kUncommentTopLevel},
        {"uncommenting an open tag",
         [](UndoDoc& d) {
             // The text is read as content that must be complete in itself, so the parser meets
             // the end of the comment's text where it wants "</open>".
             d.doc.SetItemLabel(d["in"], "<open>");
             d.history.Clear();
             Select(d, "in");
             d.commands.Uncomment();
         },
         notWellFormed(str::kUncommentNotWellFormed, str::kCommentTextEnd, "</open>")},
        {"uncommenting an element at the top level",
         [](UndoDoc& d) {
             // As an element this would stand beside r, and the top level holds only one.
             d.doc.SetItemLabel(d["<?q d?>"], "<e/>");
             d.history.Clear();
             Select(d, "<?q d?>");
             d.commands.Uncomment();
         },
         str::kUncommentTopLevel},
        {"uncommenting a second DOCTYPE",
         [](UndoDoc& d) {
             // The document already has its DOCTYPE, and a second one cannot stand beside it.
             d.doc.SetItemLabel(d["top"], "<!DOCTYPE r>");
             d.history.Clear();
             Select(d, "top");
             d.commands.Uncomment();
         },
         str::kUncommentTopLevel},
        {"moving the DOCTYPE past the document element",
         [](UndoDoc& d) {
             Select(d, "top");
             d.commands.MoveItemUp(); // now the DOCTYPE stands right before r
             d.history.Clear();
             Select(d, "DOCTYPE r");
             // Only r follows the DOCTYPE now, so this move would put the declaration behind the
             // document element. It is not offered, hence the empty message.
             d.commands.MoveItemDown();
         },
         ""},
        {"pasting the DOCTYPE into an element",
         [](UndoDoc& d) {
             Select(d, "DOCTYPE r");
             d.commands.CopyItem();
             Select(d, "b");
             d.commands.PasteItem();
         },
         ""},
        {"dropping the DOCTYPE onto an element",
         [](UndoDoc& d) {
             // The result is checked here, because a drop without a target shows no message that
             // the row could name.
             EXPECT_EQ(d.commands.DropItem(d["DOCTYPE r"], d["b"], false), CItemCommands::DropResult::NoTarget);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoDoc d(kDoc);
        c.run(d);
        const std::string before = d.State();
        EXPECT_EQ(d.prompt.Texts(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // The rows that needed preparing cleared the history before their last command, so a count
        // of zero means that the refused command left no step.
        EXPECT_EQ(d.history.Count(), 0);
        EXPECT_EQ(d.State(), before);
    }
}

// The top level's rules and the comment commands' conditions, as the frame greys them.
TEST(MarkupCommands, WhenTheyMayRun)
{
    Doc d("<!--c-->,<!DOCTYPE r>,r(<!--in-->,a),<?p?>");
    const CTreeStore& t = d.tree;
    // At the top level the order counts as well as the ends: r may not move up past the DOCTYPE
    // nor the DOCTYPE down past r, though r may pass the PI behind it. Among the children of r
    // only the ends matter: in is first and a is last.
    const struct {
        const char* item;
        bool up, down, commentOut, uncomment;
    } cases[] = {
        {"c", false, true, false, true},  {"DOCTYPE r", true, false, true, false}, // not past the document element
        {"r", false, true, false, false},                                          // it stays the top level's element
        {"in", false, true, false, true}, {"a", true, false, true, false},         {"p", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(MayMoveUp(t, d[c.item]), c.up);
        EXPECT_EQ(MayMoveDown(t, d[c.item]), c.down);
        EXPECT_EQ(MayCommentOut(t, d[c.item]), c.commentOut);
        EXPECT_EQ(MayUncomment(t, d[c.item]), c.uncomment);
        EXPECT_TRUE(MayInsertComment(t, d[c.item]));
        // Looks at kinds only, not at who contains whom: even r, the parent of a, passes here. It
        // is PasteItem that refuses a source's own subtree, with a message.
        EXPECT_EQ(MayPaste(t, d[c.item], d["a"]), std::string(c.item) != "DOCTYPE r");
        EXPECT_FALSE(MayPaste(t, d[c.item], d["in"])); // only into an element
        // The target depends on the dragged item too: a takes the other items but not the DOCTYPE,
        // which belongs to the top level.
        EXPECT_EQ(d.commands.FindDropTarget(d["a"], d[c.item]),
                  std::string(c.item) != "DOCTYPE r" ? d["a"] : TreeItem());
    }
    EXPECT_FALSE(MayInsertComment(t, {}));
    EXPECT_FALSE(MayCommentOut(t, {}));
}

// Comment out and Uncomment are each other's inverse, also inside content kept exactly
// and with the DOCTYPE's entities; Ctrl+/ is either, as the item is.
TEST(MarkupCommands, CommentOutAndUncommentComeBack)
{
    struct Case {
        const char* name;
        const char* tree;
        const char* item;
        const char* comment; // its label once commented out
    };
    // The label holds what the saved file would: & as &amp;, quotes in a value as &quot;, and line
    // breaks with indentation. Under xml:space="preserve" no blanks may be added, so e stays on
    // one line and " a " keeps its own.
    const Case cases[] = {
        {"an element with everything", "r(a[k=v w=\"q\"](\"x & y\",<?p d?>,<![CDATA[c]]>,b(\"t\")))", "a",
         "<a k=\"v\" w=\"&quot;q&quot;\">\n        x &amp; y\n        <?p d?>\n        <![CDATA[c]]>\n"
         "        <b>t</b>\n    </a>"},
        {"inside xml:space=preserve", "r[xml:space=preserve](\" a \",e(\" b \"),\" c \")", "e", "<e> b </e>"},
        {"a text inside preserve", "r[xml:space=preserve](\" a \",e,\" c \")", " a ", " a "},
        {"a PI at the top level", "r,<?p d?>", "p d", "<?p d?>"},
        {"the DOCTYPE", "<!DOCTYPE r [<!ENTITY e 'v'>]>,r", "DOCTYPE r [<!ENTITY e 'v'>]",
         "<!DOCTYPE r [<!ENTITY e 'v'>]>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoDoc d(c.tree);
        const std::string before = d.Dump();
        Select(d, c.item);
        d.commands.ToggleComment();
        // Comment out selects the comment it has made. The second toggle relies on that, as it
        // works on the selected item.
        const TreeItem comment = d.tree.GetSelectedItem();
        ASSERT_EQ(d.tree.GetItemKind(comment), TreeKind::Comment) << d.Dump();
        EXPECT_EQ(d.tree.GetItemText(comment), c.comment);
        d.commands.ToggleComment();
        EXPECT_EQ(d.Dump(), before);
        EXPECT_TRUE(d.prompt.m_shown.empty());
        // Coming back is a step of its own and not an undo, so the history holds two.
        EXPECT_EQ(d.history.Count(), 2);
    }
    // Entities the DOCTYPE declares are resolved in the comment's text.
    UndoDoc d("<!DOCTYPE r [<!ENTITY e 'entity text'>]>,r(<!--<a>&e;</a>-->)");
    Select(d, "<a>&e;</a>");
    // The comment's text uses &e; without declaring it; the declaration comes from the document's
    // DOCTYPE.
    d.commands.Uncomment();
    EXPECT_EQ(d.Dump(), "<!DOCTYPE r [<!ENTITY e 'entity text'>]>\nr\n  a\n    \"entity text\"\n");
    // Texts come out as among other children: trimmed, white space alone none.
    UndoDoc t("r(\"before\",<!--  x  <b/>\n  -->,\"after\")");
    Select(t, "  x  <b/>\n  ");
    // One comment turns into two items at its own place: the text x without the blanks around it,
    // and b. The line break and blanks behind b give no item.
    t.commands.Uncomment();
    EXPECT_EQ(t.Dump(), "r\n  \"before\"\n  \"x\"\n  b\n  \"after\"\n");
    // Index 1 is x, right after "before": the first of the new items ends up selected.
    EXPECT_EQ(t.tree.GetSelectedItem(), t.tree.GetChildAt(t["r"], 1));
}

// Find: a PI's target is a name, its data a value, as are a comment's text, the
// DOCTYPE and CDATA.
TEST(MarkupCommands, Find)
{
    Doc d("<!DOCTYPE r [<!ENTITY ent 'x'>]>,r(<!--note here-->,<?target data?>,a(<![CDATA[code]]>))");
    const struct {
        const char* find;
        bool names, values;
        const char* hit; // "" none
    } cases[] = {
        {"note", false, true, "note here"},
        {"note", true, false, ""},
        {"target", true, false, "target data"},
        {"target", false, true, ""},
        {"data", false, true, "target data"},
        {"data", true, false, ""},
        {"ENTITY", false, true, "DOCTYPE r [<!ENTITY ent 'x'>]"},
        {"code", false, true, "code"},
        {"code", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.find) + (c.names ? " names" : "") + (c.values ? " values" : ""));
        // All rows share one document, so the selection is cleared and a new search made for each;
        // no row starts from the hit of the one before.
        d.tree.SelectItem({});
        CTreeSearch search(d.tree);
        search.SetOptions(1, c.names, c.values, false, false, false);
        EXPECT_EQ(search.Find(c.find), *c.hit ? d[c.hit] : TreeItem());
    }
}

// Copy to clipboard gives the label as it stands, whatever the kind.
TEST(MarkupCommands, CopyToClipboardGivesTheLabel)
{
    Doc d(kDoc);
    CMemoryClipboard clipboard;
    CClipboardScope scope(clipboard);
    // The labels are compared without the markup around them, so the DOCTYPE gives "DOCTYPE r" and
    // not "<!DOCTYPE r>". The last one shows tags because they are the comment's own text.
    for (const char* label : {"DOCTYPE r", "top", "pi data", "c", "<e k=\"v\">t</e>"}) {
        Select(d, label);
        d.commands.CopyToClipboard();
        EXPECT_EQ(clipboard.GetText(), std::optional<std::string>(label));
    }
}
