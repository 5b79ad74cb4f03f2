// The three live feeds' decoders over any datagram.
#include "FuzzSupport.h"
#include "qso/LiveFeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = zavazo::fuzz::Bytes(data, size);
    // Every datagram goes to all three decoders, whatever its format; each contact's key is
    // computed and dropped, so only crashes fail.
    for (const auto& decode : { zavazo::DecodeWsjtxDatagram(bytes),
             zavazo::DecodeN1mmDatagram(bytes), zavazo::DecodeAdifDatagram(bytes) }) {
        for (const zavazo::LiveContact& contact : decode.contacts)
            zavazo::LiveContactKey(contact);
    }
    return 0;
}
