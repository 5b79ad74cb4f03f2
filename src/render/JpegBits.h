#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zavazo {

// The Huffman tables and block order of a baseline JPEG's one scan, enough to find where each
// MCU's bits begin in its entropy-coded data (nothing is decoded into coefficients).
struct JpegScan {
    struct Table {
        // For codes of up to kFast bits, the code's length and symbol by the next kFast bits;
        // length 0 when the code is longer.
        static constexpr int kFast = 11;
        std::array<quint8, 1 << kFast> fastLength {};
        std::array<quint8, 1 << kFast> fastSymbol {};
        // Canonical decoding of the longer codes: the largest code of each length (-1: none)
        // and where its symbols start in `symbols`, less the first code of that length.
        std::array<qint32, 18> maxCode {};
        std::array<qint32, 17> offset {};
        std::vector<quint8> symbols;
        bool defined = false;
    };
    Table dc[4];
    Table ac[4];
    // The DC and AC table of each block of an MCU, in the order they are coded.
    std::vector<std::pair<int, int>> blocks;
};

// Reads the scan's tables from a JPEG's header (SOI up to and with SOS); false unless it is a
// baseline, Huffman-coded, interleaved scan with every table it uses defined.
bool ReadJpegScan(QByteArrayView header, JpegScan* scan);

// Entropy-coded bytes (one restart interval's, without its marker) with the zero stuffed after
// each 0xFF byte taken out, and eight zero bytes after them for whole-word reads. Bits are
// counted in these bytes from here on.
void UnstuffJpegData(QByteArrayView data, std::vector<unsigned char>* bytes);

// The bit offsets at which MCUs 0 .. mcus - 1 of unstuffed data begin, and where the last one
// ends (mcus + 1 values). False when they do not parse.
bool FindMcuBits(const JpegScan& scan, const std::vector<unsigned char>& unstuffed, int mcus,
    std::vector<quint32>* bits);

// An interval's entropy-coded bytes put together from runs of bits of others, then padded to
// a whole byte with one bits and stuffed, as an encoder ends an interval.
class JpegBitWriter {
public:
    void clear();
    // Appends bits [from, to) of unstuffed data; false, with nothing appended, when the data
    // has fewer bits.
    bool copy(const std::vector<unsigned char>& unstuffed, quint32 from, quint32 to);
    // Pads and stuffs; the bytes stay valid until the next clear().
    QByteArrayView finish();
    QByteArrayView bytes() const
    {
        return QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size()));
    }

private:
    // Writes the low `count` (1 to 32) bits of `value` after those written; there is room.
    void put(std::uint64_t value, int count);

    // Unstuffed, with zeros past the last bit written.
    std::vector<unsigned char> m_bits;
    quint64 m_count = 0;
    std::vector<char> m_bytes;
};

} // namespace zavazo
