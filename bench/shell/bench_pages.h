// The pages both sides of the shell benchmark run, built into each program so that neither reads
// anything at run time.
#pragma once

namespace kavri::bench_shell {

// Round trips and 100 MB answers over the "kavri" handler, then one report.
extern const char kBridgePage[];
// A document-start script that reports the page's first frame with content.
extern const char kFirstRenderScript[];
// A document-start script that reports the frame the desktop's list is first drawn in, then what
// the page changes after it until it is quiet (bench/startup).
extern const char kSettleScript[];

}  // namespace kavri::bench_shell
