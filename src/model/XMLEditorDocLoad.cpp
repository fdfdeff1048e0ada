// Loading in one call: the loader's rules are in XMLLoader.cpp, the steps in
// XMLLoadJob.cpp.

#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"

bool CXMLEditorDoc::LoadXMLFile(const std::string& path)
{
    // The same job a window steps in slices, here in one step.
    CXMLLoadJob job(*this, path);
    job.Step(CXMLLoadJob::Clock::time_point::max());
    return job.Finish();
}
