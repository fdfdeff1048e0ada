#pragma once
// Which schema a document is validated against: a file the user chose, or the
// locations the document names on its root element (xsi:noNamespaceSchemaLocation,
// xsi:schemaLocation), resolved against the document's folder, or else the DTD of its
// own document type declaration.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTreeStore;

enum class SchemaKind { Xsd, RelaxNg, Dtd };

struct SchemaDocument {
    std::string path;      // absolute
    std::string nameSpace; // the namespace xsi:schemaLocation pairs it with; empty otherwise
};

struct SchemaChoice {
    SchemaKind kind = SchemaKind::Xsd;
    // One file, except for an XML Schema named by xsi:schemaLocation with several
    // namespaces: then one per namespace, validated together.
    std::vector<SchemaDocument> files;
    bool fromDocument = false; // named by the document rather than chosen
    // The document's own DOCTYPE as the validating reader reads it, when that is the
    // schema: its text with the system identifier made the file: URL of the DTD it
    // names (then the one file), so that it reads the same from any folder. May hold
    // an internal subset alone (then no file). Empty otherwise.
    std::string doctype;

    // The first file, for the problems pane's title.
    const std::string& SchemaFile() const;
    // A schema file the user chose. Its kind comes from its extension (.xsd, .rng,
    // .dtd, in any case) or else from its first bytes. Nothing, with the message in
    // error, when it cannot be read or its kind cannot be told.
    static std::optional<SchemaChoice> FromFile(const std::string& path, std::string& error);
    // The schema the document's root element names, resolved against documentPath's
    // folder (the working folder for a document never saved); without one, the DTD of
    // the document's DOCTYPE (its internal subset, its SYSTEM file resolved the same
    // way, or both). Nothing, with the message in error, when it names none, names one
    // that is not a local file, or pairs xsi:schemaLocation's namespaces and locations
    // wrongly.
    static std::optional<SchemaChoice> FromDocument(const CTreeStore& tree, const std::string& documentPath,
                                                    std::string& error);
};

// Local files only: a location with a scheme other than file: (http:, https:,
// ftp:, urn:...) or a file: URL naming another host is not local.
bool IsLocalLocation(std::string_view location);
// The path of a local location: a file: URL's path (percent escapes undone) or the
// text itself; relative ones against base (a folder). Empty when not local.
std::string LocalPathOf(std::string_view location, const std::string& base);
// The items of a whitespace-separated list (xsi:schemaLocation, IDREFS).
std::vector<std::string_view> ListTokens(std::string_view text);
// The file: URL of an absolute path, with every byte that a URL may not hold as it
// stands percent-escaped.
std::string FileUrl(const std::string& absolutePath);
