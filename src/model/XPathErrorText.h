#pragma once
// The message of an XPath error, from the string table.

#include <string>

#include "xpath/XPathError.h"

std::string DescribeXPathError(const XPathError& error);
