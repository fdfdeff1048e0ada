#pragma once
// What a validation found: its verdict, the schema it used, and its problems.

#include <string>
#include <vector>

#include "validate/ProblemList.h"
#include "validate/SchemaChoice.h"

enum class ValidationStatus {
    Running,
    Valid,           // no problem, or warnings only
    Invalid,         // problems listed
    Failed,          // could not validate (the schema, nothing to validate): messages say why
    Cancelled,       // stopped by Cancel
    DocumentChanged, // the tree changed under the validation: its problems are out of date
};

struct CValidationResult {
    ValidationStatus status = ValidationStatus::Running;
    SchemaChoice schema; // the schema in use (SchemaFile() for a title)
    // Why it failed, with places, or the schema's warnings when it did not.
    std::vector<std::string> messages;
    CProblemList problems;
};
