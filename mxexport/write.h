#pragma once

#include "common/output.h"
#include "mxexport/exposition.h"

namespace mxexport {

// Hands each piece of the output to `output` and empties it; a failed write
// ends the run by the failure convention.
Flush FlushTo(common::Output& output);

}  // namespace mxexport
