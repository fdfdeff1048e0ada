/*
 * Turns a chosen file, or what a document says about itself, into a SchemaChoice: a kind plus the
 * files to load. For a chosen file the extension decides, then its content. For a document, the
 * schema locations on the root element come first and its DOCTYPE second. Document locations pass
 * through LocalPathOf, which yields nothing for one that is not local, and FileUrl turns a path
 * back into text that fits inside markup. On failure the caller gets nothing and finds the message
 * in error.
 */
#include "validate/SchemaChoice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "store/TreeStore.h"
#include "validate/NamespaceScope.h"

namespace {

constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The scheme of a URI reference ("http" of "http://..."), empty when it has none.
std::string_view SchemeOf(std::string_view location)
{
    const size_t colon = location.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    if (!std::isalpha(static_cast<unsigned char>(location[0])))
        return {};
    // A character outside the scheme set before the colon means there is no scheme, so
    // "dir/a:b.xsd" counts as a plain path.
    for (size_t i = 1; i < colon; ++i) {
        const char c = location[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return location.substr(0, colon);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes percent escapes in a single pass, so "%2541" becomes "%41" and is not decoded again.
std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hexadecimal, otherwise the percent sign is copied as it
        // stands. "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The kind from the extension, else from the first bytes of the file.
std::optional<SchemaKind> KindOf(const std::string& path, int fd)
{
    const std::string extension = Lower(std::filesystem::path(path).extension().string());
    if (extension == ".xsd")
        return SchemaKind::Xsd;
    if (extension == ".rng")
        return SchemaKind::RelaxNg;
    if (extension == ".dtd")
        return SchemaKind::Dtd;
    // Reached only when the extension decides nothing. One read of at most 4096 bytes is looked
    // at, and a failed read counts as empty text, which ends in nullopt.
    std::array<char, 4096> head{};
    const ssize_t n = ::read(fd, head.data(), head.size());
    const std::string_view text(head.data(), n > 0 ? static_cast<size_t>(n) : 0);
    // Tested before XML Schema, so a grammar that mentions both namespaces is taken as RELAX NG.
    if (text.find("http://relaxng.org/ns/structure/1.0") != std::string_view::npos)
        return SchemaKind::RelaxNg;
    // The closing quote is part of the match: without it, the longer XMLSchema-instance name in an
    // ordinary document would pass for a schema.
    if (text.find("http://www.w3.org/2001/XMLSchema\"") != std::string_view::npos ||
        text.find("http://www.w3.org/2001/XMLSchema'") != std::string_view::npos)
        return SchemaKind::Xsd;
    for (const std::string_view markup : {"<!ELEMENT", "<!ATTLIST", "<!ENTITY"}) {
        if (text.find(markup) != std::string_view::npos)
            return SchemaKind::Dtd;
    }
    return std::nullopt;
}

// XML's white space.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the system literal of a DOCTYPE's text ("DOCTYPE r SYSTEM 'r.dtd' [...]" or
// "DOCTYPE r PUBLIC 'id' 'r.dtd'") starts, past its quote, and its length; at is npos
// when the declaration has no external identifier.
struct Literal {
    size_t at = std::string_view::npos;
    size_t size = 0;
};

// Steps over the keyword and the root's name, then reads the literals. For "DOCTYPE r SYSTEM
// 'r.dtd'" the quote is at 17, so the result is at 18, size 5. The offsets count from the start of
// label, which lets the caller replace that range in a copy.
Literal SystemLiteral(std::string_view label)
{
    size_t i = label.starts_with("DOCTYPE") ? 7 : 0;
    auto skipBlanks = [&] {
        while (i < label.size() && IsBlank(label[i]))
            ++i;
    };
    // A quoted literal at i, i past it; false when there is none.
    auto literal = [&](Literal& found) {
        if (i >= label.size() || (label[i] != '"' && label[i] != '\''))
            return false;
        // The literal ends at the same kind of quote that opened it, so the other kind may occur
        // inside. Without an end, neither i nor found changes.
        const size_t end = label.find(label[i], i + 1);
        if (end == std::string_view::npos)
            return false;
        found = {i + 1, end - i - 1};
        i = end + 1;
        return true;
    };
    skipBlanks();
    // Stopping at '[' as well handles a subset that follows the name without a blank.
    while (i < label.size() && !IsBlank(label[i]) && label[i] != '[')
        ++i;
    skipBlanks();
    Literal system;
    if (label.substr(i).starts_with("SYSTEM")) {
        i += 6;
        skipBlanks();
        literal(system);
    } else if (label.substr(i).starts_with("PUBLIC")) {
        i += 6;
        skipBlanks();
        Literal publicId;
        // A PUBLIC with a single literal leaves system unset, so it counts as having no external
        // file.
        if (literal(publicId)) {
            skipBlanks();
            literal(system);
        }
    }
    return system;
}

// The document's DOCTYPE, among the items before its element; null when it has none.
TreeItem DoctypeItem(const CTreeStore& tree)
{
    for (TreeItem item = tree.GetRootItem(); item && !tree.IsElement(item); item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemKind(item) == TreeKind::Doctype)
            return item;
    }
    return {};
}

// Works on the text of the path: the file need not exist and symbolic links are not resolved. On
// an error the path comes back unchanged.
std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

} // namespace

// The tokens are views into text, which must outlive them. Empty or blank text gives an empty
// list.
std::vector<std::string_view> ListTokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

const std::string& SchemaChoice::SchemaFile() const
{
    // A static string, because the function returns a reference and a choice with only an internal
    // subset has no file.
    static const std::string none;
    return files.empty() ? none : files.front().path;
}

bool IsLocalLocation(std::string_view location)
{
    // Text before a colon can read as a scheme: "a:b.xsd" is not local, while "./a:b.xsd" is.
    const std::string scheme = Lower(SchemeOf(location));
    if (scheme.empty())
        return true;
    if (scheme != "file")
        return false;
    // file:/path, file:///path and file://localhost/path name this machine.
    const std::string_view rest = location.substr(5);
    if (rest.substr(0, 2) != "//")
        return true;
    // The host lies between the two slashes and the next one, or runs to the end. In
    // "//localhost/a.xsd" that slash is at 11, so 11 - 2 = 9 characters are taken.
    const std::string_view authority =
        rest.substr(2, rest.find('/', 2) == std::string_view::npos ? std::string_view::npos : rest.find('/', 2) - 2);
    return authority.empty() || Lower(authority) == "localhost";
}

std::string LocalPathOf(std::string_view location, const std::string& base)
{
    if (!IsLocalLocation(location))
        return {};
    std::string path;
    if (!SchemeOf(location).empty()) {
        // The check above leaves "file" as the only possible scheme, so five characters cover it
        // and its colon.
        std::string_view rest = location.substr(5);
        if (rest.substr(0, 2) == "//")
            rest = rest.substr(rest.find('/', 2) == std::string_view::npos ? rest.size() : rest.find('/', 2));
        path = Unescaped(rest);
    } else {
        // Plain locations are unescaped too: "my%20schema.xsd" names "my schema.xsd", and a
        // literal percent sign has to be written "%25".
        path = Unescaped(location);
    }
    if (path.empty())
        return {};
    if (path.front() != '/')
        path = (std::filesystem::path(base) / path).string();
    return std::filesystem::path(path).lexically_normal().string();
}

std::string FileUrl(const std::string& absolutePath)
{
    // Unreserved bytes and the separators a path needs: the URL also stands in quotes
    // inside markup as it is (no quote, ampersand or angle bracket).
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The percent sign is not among these, so it is escaped itself and Unescaped gives back the
    // same path.
    constexpr std::string_view kKept = "/-._~!$()*+,;=:@";
    std::string url = "file://";
    for (const char ch : absolutePath) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || kKept.find(ch) != std::string_view::npos) {
            url.push_back(ch);
        } else {
            // Each byte becomes two hex digits, high half first: a space, 32, gives "%20".
            // Characters of several bytes get one escape per byte.
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

std::optional<SchemaChoice> SchemaChoice::FromFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = text::Format(str::kSchemaCannotRead, {path, std::strerror(errno)});
        return std::nullopt;
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so directories have to be turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = text::Format(str::kSchemaCannotRead, {path, std::strerror(EISDIR)});
        return std::nullopt;
    }
    const std::optional<SchemaKind> kind = KindOf(path, fd);
    ::close(fd);
    if (!kind) {
        error = text::Format(str::kSchemaKindUnknown, {path});
        return std::nullopt;
    }
    SchemaChoice choice;
    choice.kind = *kind;
    // Made absolute now, so that a later change of the working folder does not alter which file is
    // meant.
    choice.files.push_back({Absolute(path), {}});
    return choice;
}

std::optional<SchemaChoice> SchemaChoice::FromDocument(const CTreeStore& tree, const std::string& documentPath,
                                                       std::string& error)
{
    const TreeItem root = CXMLEditorDoc::DocumentElement(tree);
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, root);
    if (!record) {
        error = str::kValidateNothing;
        return std::nullopt;
    }
    // The root's own declarations are opened before the loop, since the prefix may be declared on
    // the same element and after the attribute that uses it.
    CNamespaceScope scope;
    scope.Open(record->m_mapProperties);
    // Optional, to tell an absent attribute from an empty one: an empty schemaLocation is an error
    // below, an empty noNamespaceSchemaLocation is passed over.
    std::optional<std::string_view> noNamespace;
    std::optional<std::string_view> pairs;
    for (const auto& [name, value] : record->m_mapProperties) {
        const QName qname = SplitQName(name);
        // The namespace decides, not the customary xsi prefix. Attributes without a prefix belong
        // to no namespace and cannot match.
        if (qname.prefix.empty() || qname.prefix == "xmlns" || scope.Lookup(qname.prefix) != kXsiNamespace)
            continue;
        if (qname.local == "noNamespaceSchemaLocation")
            noNamespace = value;
        else if (qname.local == "schemaLocation")
            pairs = value;
    }
    const std::string folder = documentPath.empty()
                                   ? std::filesystem::current_path().string()
                                   : Absolute(std::filesystem::path(documentPath).parent_path().string());
    SchemaChoice choice;
    choice.kind = SchemaKind::Xsd;
    choice.fromDocument = true;
    // Sets error itself when it fails, so callers just return nothing. Whether the file exists is
    // not checked here.
    auto add = [&](std::string_view location, std::string_view nameSpace) {
        const std::string path = LocalPathOf(location, folder);
        if (path.empty()) {
            error = text::Format(str::kSchemaNotLocal, {location});
            return false;
        }
        choice.files.push_back({path, std::string(nameSpace)});
        return true;
    };
    if (pairs) {
        const std::vector<std::string_view> tokens = ListTokens(*pairs);
        if (tokens.empty() || tokens.size() % 2) {
            error = text::Format(str::kSchemaLocationsUnpaired, {*pairs});
            return std::nullopt;
        }
        // Each pair is namespace first, location second: "urn:a a.xsd urn:b b.xsd" adds a.xsd for
        // urn:a, then b.xsd for urn:b.
        for (size_t i = 0; i < tokens.size(); i += 2) {
            if (!add(tokens[i + 1], tokens[i]))
                return std::nullopt;
        }
    }
    // Can add to the pairs above; its file then comes last, with an empty namespace, and
    // SchemaFile() still names the first pair's.
    if (noNamespace) {
        const std::vector<std::string_view> location = ListTokens(*noNamespace); // one anyURI, blanks collapsed
        if (!location.empty() && !add(location.front(), {}))
            return std::nullopt;
    }
    if (!choice.files.empty())
        return choice;
    // No location: the DTD of the document's own DOCTYPE, if it has one.
    if (const TreeItem doctype = DoctypeItem(tree)) {
        const std::string_view label = tree.GetItemText(doctype);
        const Literal system = SystemLiteral(label);
        const bool external = system.at != std::string_view::npos;
        // The search starts past the closing quote of the system literal, so a '[' within the file
        // name is not mistaken for an internal subset.
        const bool subset = label.find('[', external ? system.at + system.size + 1 : 0) != std::string_view::npos;
        if (external || subset) {
            choice.kind = SchemaKind::Dtd;
            choice.doctype = label;
            if (external) {
                const std::string_view location = label.substr(system.at, system.size);
                if (!add(location, {}))
                    return std::nullopt;
                // The offsets found in label hold for this copy as long as it is unchanged. Only
                // the text between the quotes is replaced, and FileUrl never produces a quote that
                // would end it early.
                choice.doctype.replace(system.at, system.size, FileUrl(choice.files.front().path));
            }
            return choice;
        }
    }
    error = str::kSchemaNoneNamed;
    return std::nullopt;
}
