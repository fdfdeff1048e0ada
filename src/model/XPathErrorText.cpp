/*
 * Builds the message for an XPathError: the code picks a pattern from the string table, which is
 * filled with the position and whatever else that code needs. ExpectedText and ArgumentsText
 * supply the phrases that go inside the syntax and argument count messages.
 */
#include "model/XPathErrorText.h"

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "xpath/XPathParser.h"

namespace {

const char* ExpectedText(XPathExpected expected)
{
    switch (expected) {
    case XPathExpected::Expression:
        return str::kXPathExpectedExpression;
    case XPathExpected::Step:
        return str::kXPathExpectedStep;
    case XPathExpected::NodeTest:
        return str::kXPathExpectedNodeTest;
    case XPathExpected::CloseParen:
        return str::kXPathExpectedCloseParen;
    case XPathExpected::CloseBracket:
        return str::kXPathExpectedCloseBracket;
    case XPathExpected::Literal:
        return str::kXPathExpectedLiteral;
    case XPathExpected::Operator:
        return str::kXPathExpectedOperator;
    case XPathExpected::ArgumentSeparator:
        return str::kXPathExpectedArgument;
    }
    // Reached just for a value outside the enumerators above; the general wording still gives a
    // complete message.
    return str::kXPathExpectedExpression;
}

// A negative maxArgs means there is no upper limit. That test has to come first: 2 and -1 differ,
// so they would otherwise be worded as a range. So (2, -1) gives "at least" with 2, (1, 3) the
// range, (0, 0) and (1, 1) their own wordings, and (3, 3) the plain count.
std::string ArgumentsText(int minArgs, int maxArgs)
{
    if (maxArgs < 0)
        return text::Format(str::kXPathAtLeastArguments, {minArgs});
    if (minArgs != maxArgs)
        return text::Format(str::kXPathArgumentRange, {minArgs, maxArgs});
    // From here both limits are equal, so minArgs alone tells the number.
    if (minArgs == 0)
        return str::kXPathNoArguments;
    if (minArgs == 1)
        return str::kXPathOneArgument;
    return text::Format(str::kXPathArguments, {minArgs});
}

} // namespace

std::string DescribeXPathError(const XPathError& e)
{
    // Passed on as the error carries it, with no 1 added.
    const int at = static_cast<int>(e.position);
    switch (e.code) {
    case XPathErrorCode::None:
        return {};
    case XPathErrorCode::Syntax: {
        // An empty found text is reported as the end of the expression, since there is nothing to
        // quote.
        const std::string found =
            e.found.empty() ? std::string(str::kXPathEndOfExpression) : text::Format(str::kXPathFound, {e.found});
        return text::Format(str::kXPathSyntaxError, {at, found, ExpectedText(e.expected)});
    }
    case XPathErrorCode::UnterminatedLiteral:
        return text::Format(str::kXPathUnterminatedLiteral, {at});
    case XPathErrorCode::UnknownAxis:
        return text::Format(str::kXPathUnknownAxis, {at, e.name});
    case XPathErrorCode::UnknownFunction:
        return text::Format(str::kXPathUnknownFunction, {at, e.name});
    case XPathErrorCode::ArgumentCount:
        // The allowed count is worded first and goes into the message as a finished phrase.
        return text::Format(str::kXPathArgumentCount, {at, e.name, ArgumentsText(e.minArgs, e.maxArgs)});
    case XPathErrorCode::NotANodeSet:
        return text::Format(str::kXPathNotANodeSet, {at});
    case XPathErrorCode::UnknownPrefix:
        return text::Format(str::kXPathUnknownPrefix, {at, e.name});
    case XPathErrorCode::Variable:
        return text::Format(str::kXPathVariable, {at, e.name});
    case XPathErrorCode::TooDeep:
        // The limit comes from the parser's own constant, so the message follows when that
        // changes.
        return text::Format(str::kXPathTooDeep, {at, CXPathParser::kMaxNesting});
    case XPathErrorCode::Cancelled:
        return str::kXPathCancelled;
    }
    return {};
}
