// The Cabrillo reader over any bytes.
#include "FuzzSupport.h"
#include "qso/CabrilloReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Caption, summary and error message are built from whatever was read, even a failed log;
    // results are dropped, so only crashes fail.
    const zavazo::CabrilloLog log = zavazo::ReadCabrillo(zavazo::fuzz::Bytes(data, size));
    zavazo::CabrilloCaption(log);
    zavazo::ImportSummaryLine(log);
    zavazo::CabrilloErrorMessage(log);
    return 0;
}
