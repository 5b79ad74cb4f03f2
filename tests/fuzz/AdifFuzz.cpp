// The ADIF reader over any bytes, and its independence of line ends: the log with CR LF
// line ends between values reads back as the same entries.
#include "FuzzSupport.h"
#include "qso/AdifReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = zavazo::fuzz::Bytes(data, size);
    const zavazo::AdifLog log = zavazo::ReadAdif(bytes);
    zavazo::ImportSummaryLine(log);
    zavazo::AdifCaption(log);
    if (zavazo::HasBareLineFeed(bytes)) {
        const zavazo::AdifLog repaired = zavazo::ReadAdif(zavazo::WithCrLfLineEnds(bytes));
        if (repaired.entries.size() != log.entries.size())
            std::abort();
        for (std::size_t i = 0; i < log.entries.size(); ++i) {
            if (!(repaired.entries[i] == log.entries[i]))
                std::abort();
        }
    }
    return 0;
}
