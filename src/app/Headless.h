#pragma once

namespace zavazo {

// For a run that shows no window (a request, zavazo-batch): Qt's offscreen platform unless
// the caller chose another headless one (minimal), and no warnings about a desktop session
// that is not there (a logging program or a script reads our standard error). A file size
// limit (ulimit -f) makes a save fail with its reason instead of killing the run. Call
// before the application object is made.
void PrepareHeadlessRun();

} // namespace zavazo
