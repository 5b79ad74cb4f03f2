#pragma once

namespace zavazo {

// For a run that shows no window (a request, zavazo-batch): Qt's offscreen platform unless
// the caller chose another one, and no warnings about a desktop session that is not there
// (a logging program or a script reads our standard error). Call before the application
// object is made.
void PrepareHeadlessRun();

} // namespace zavazo
