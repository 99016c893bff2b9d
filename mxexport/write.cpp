/*
 * Builds a callback that writes text out; it holds `output` by reference, which must outlive it.
 */
#include "mxexport/write.h"

#include "common/fail.h"
#include "common/writefully.h"

namespace mxexport {

Flush FlushTo(common::Output& output) {
    return [&output](std::string& text) {
        if (int err = common::WriteFully(output.fd(), text))
            common::IoFail(err, "write", output.name());
        text.clear();
    };
}

}  // namespace mxexport
