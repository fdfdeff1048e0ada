#pragma once
// What the labels of comments, processing instructions, the document type declaration
// and CDATA sections may hold: the file holds them as they stand, so a label that
// would not be well-formed there, or would load back as something else, is refused
// with a message (Edit item, Insert comment, pasting a text, uncommenting).

#include <optional>
#include <string>
#include <string_view>

#include "store/TreeStore.h"

// The label as the file would give it back: line ends as XML reads them (CR LF and a
// lone CR are LF); a processing instruction's data after one blank.
std::string NormalisedLabel(TreeKind kind, std::string_view label);

// The message that refuses label (normalised) for an item of kind, or nothing when
// it may stand. root is the document element's name, which a document type
// declaration must name (empty: not checked). Text and elements are not checked here.
std::optional<std::string> MarkupProblem(TreeKind kind, std::string_view label, std::string_view root);

// The name a document type declaration's label ("DOCTYPE name ...") gives.
std::string_view DoctypeName(std::string_view label);
