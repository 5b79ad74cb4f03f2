// The command-line request's parser over any text.
#include "FuzzSupport.h"
#include "qso/ExternalRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zavazo::ExternalRequest request
        = zavazo::ParseExternalRequest(QString::fromUtf8(zavazo::fuzz::Bytes(data, size)));
    // Both queries run on whatever the parser made of the text; results are dropped, so only a
    // crash fails.
    request.requiredFieldList();
    request.complete();
    return 0;
}
