#pragma once
// Reading a schema of each kind, local files only (CLocalFilesScope). Each returns
// nothing when the schema cannot be used, with the reasons in messages: a file that
// cannot be read, a location that is not local, libxml2's errors with their file
// and line. A schema that compiles may still leave its warnings there. Throws
// std::bad_alloc when libxml2 cannot make a context.

#include <string>
#include <vector>

#include "validate/LibXmlOwners.h"

struct SchemaChoice;

libxml::SchemaPtr LoadXmlSchema(const SchemaChoice& choice, std::vector<std::string>& messages);
libxml::RelaxNGPtr LoadRelaxNg(const SchemaChoice& choice, std::vector<std::string>& messages);
// A DTD is read by the validating reader itself; this reads it once before, so that
// its errors are the schema's, with their place, and never a document's problems.
bool CheckDtd(const SchemaChoice& choice, std::vector<std::string>& messages);
