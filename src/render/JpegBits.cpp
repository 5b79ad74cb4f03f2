/*
 * Finds where each MCU's entropy-coded bits begin in a baseline JPEG, and builds a new interval's
 * bytes from runs of those bits. ReadJpegScan reads the header's Huffman tables and the order of
 * an MCU's blocks into a JpegScan. UnstuffJpegData takes the stuffed zeros out of one interval's
 * data and appends eight zero bytes. FindMcuBits then walks that data code by code and records a
 * bit offset for each MCU. JpegBitWriter joins bit ranges of such data end to end, then pads and
 * stuffs them; its whole-word reads depend on the same eight spare bytes.
 */
#include "render/JpegBits.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zavazo {

namespace {

// The byte that begins every marker; inside entropy-coded data a zero is stuffed after it.
constexpr unsigned char kMarker = 0xFF;

// `count` (1 to 32) bits of `bytes` from bit `at` on, as the low bits of the result; the bytes
// go on for eight more.
std::uint64_t ReadBits(const unsigned char* bytes, quint32 at, int count)
{
    // Reads eight bytes from the byte holding bit `at`, shifts left to drop the bits before it,
    // then right to keep `count`. At bit 13 with count 5 it reads from byte 1, shifts left 5 and
    // right 59, and gives bits 13 to 17. Since at & 7 is at most 7, at most 39 bits are needed,
    // which one 64-bit word holds.
    return qFromBigEndian<quint64>(bytes + at / 8) << (at & 7) >> (64 - count);
}

// A DHT table from its 16 code counts and its symbols (JPEG's canonical codes).
bool BuildTable(
    const unsigned char* counts, const unsigned char* symbols, int total, JpegScan::Table* table)
{
    table->symbols.assign(symbols, symbols + total);
    // Only fastLength is cleared: a zero length tells decode to ignore the fastSymbol entry, so
    // symbols left there from an earlier table do no harm.
    table->fastLength.fill(0);
    // -1 marks a length with no codes; no code read from the data is at most -1, so that length
    // never matches.
    table->maxCode.fill(-1);
    table->offset.fill(0);
    qint32 code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        // Canonical codes of one length are consecutive, so a code's symbol sits at offset + code;
        // storing index - code spares a subtraction on each look-up.
        table->offset[std::size_t(length)] = index - code;
        for (int i = 0; i < count; ++i, ++index, ++code) {
            // There are more codes than this length can hold, so the counts describe no prefix
            // code.
            if (code >= (1 << length))
                return false;
            if (length <= JpegScan::Table::kFast) {
                const int shift = JpegScan::Table::kFast - length;
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    // A code shorter than kFast fills every kFast-bit entry it is a prefix of. The
                    // 2-bit code 01 has shift 9 and fills entries 512 to 1023, so any next 11 bits
                    // that start with 01 resolve to it in one look-up.
                    table->fastLength[std::size_t(code << shift | fill)] = quint8(length);
                    table->fastSymbol[std::size_t(code << shift | fill)] = symbols[index];
                }
            }
        }
        // This is the largest code of this length. When the first bits of the data exceed it at
        // this length, they begin a longer code; the slow path in FindMcuBits tells lengths apart
        // this way.
        if (count > 0)
            table->maxCode[std::size_t(length)] = code - 1;
        // The first code of the next length is one past this length's last code, with a zero bit
        // appended.
        code <<= 1;
    }
    table->maxCode[17] = 0x7FFFFFFF;
    table->defined = true;
    return index == total;
}

} // namespace

bool ReadJpegScan(QByteArrayView header, JpegScan* scan)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    const qsizetype size = header.size();
    // SOI must open the header; the segments after it are walked through their length fields.
    if (size < 4 || bytes[0] != kMarker || bytes[1] != 0xD8)
        return false;
    struct Component {
        int id = 0;
        int blocks = 0;
    };
    std::vector<Component> components;
    for (qsizetype at = 2;;) {
        if (at + 4 > size || bytes[at] != kMarker)
            return false;
        const unsigned char code = bytes[at + 1];
        // The length field counts its own two bytes, so the body is length - 2 and the next marker
        // is at at + 2 + length.
        const qsizetype length = bytes[at + 2] << 8 | bytes[at + 3];
        const unsigned char* segment = bytes + at + 4;
        const qsizetype body = length - 2;
        if (length < 2 || at + 2 + length > size)
            return false;
        if (code == 0xC4) {
            // One DHT segment may hold several tables, each made of a class-and-slot byte, 16 code
            // counts and then the symbols.
            for (qsizetype read = 0; read < body;) {
                if (body - read < 17)
                    return false;
                const int kind = segment[read] >> 4;
                const int slot = segment[read] & 15;
                int total = 0;
                for (int i = 0; i < 16; ++i)
                    total += segment[read + 1 + i];
                // Kind 0 is DC and 1 is AC, with four slots each; 256 is the most symbols a set of
                // byte-valued symbols can have.
                if (kind > 1 || slot > 3 || total > 256 || body - read - 17 < total)
                    return false;
                JpegScan::Table* table = kind == 0 ? &scan->dc[slot] : &scan->ac[slot];
                if (!BuildTable(segment + read + 1, segment + read + 17, total, table))
                    return false;
                read += 17 + total;
            }
        } else if (code == 0xC0 || code == 0xC1) {
            // The frame header's fixed part is precision, height, width and component count, 6
            // bytes; only 8-bit samples are accepted.
            if (body < 6 || segment[0] != 8)
                return false;
            const int count = segment[5];
            if (body < 6 + 3 * count)
                return false;
            components.clear();
            for (int i = 0; i < count; ++i) {
                const unsigned char sampling = segment[6 + 3 * i + 1];
                // Each component takes three bytes: id, sampling byte and quantization table. Its
                // blocks per MCU are horizontal times vertical sampling, so Y at 2x2 gives 4, and
                // Cb and Cr at 1x1 give 1 each.
                components.push_back({ segment[6 + 3 * i], (sampling >> 4) * (sampling & 15) });
            }
        } else if ((code >= 0xC2 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)) {
            // Progressive, lossless or arithmetic-coded: not what JpegEncoder writes.
            return false;
        } else if (code == 0xDA) {
            const int count = body > 0 ? segment[0] : 0;
            // The scan must cover every component of the frame, which makes it interleaved; an SOS
            // with no frame header before it fails here.
            if (count < 1 || body < 1 + 2 * count + 3 || count != int(components.size()))
                return false;
            scan->blocks.clear();
            for (int i = 0; i < count; ++i) {
                const int id = segment[1 + 2 * i];
                const int dc = segment[2 + 2 * i] >> 4;
                const int ac = segment[2 + 2 * i] & 15;
                const auto found = std::find_if(components.begin(), components.end(),
                    [id](const Component& c) { return c.id == id; });
                if (found == components.end() || dc > 3 || ac > 3 || !scan->dc[dc].defined
                    || !scan->ac[ac].defined || found->blocks < 1)
                    return false;
                // A component's blocks are coded together in scan order, so 4:2:0 gives Y, Y, Y,
                // Y, Cb, Cr, each with its component's pair of tables.
                scan->blocks.insert(scan->blocks.end(), std::size_t(found->blocks), { dc, ac });
            }
            const unsigned char* spectral = segment + 1 + 2 * count;
            // Ss 0, Se 63 and Ah/Al 0 make a sequential scan of all 64 coefficients, and an MCU
            // holds at most 10 blocks. The walk ends at SOS, so no table after it is read.
            return spectral[0] == 0 && spectral[1] == 63 && spectral[2] == 0
                && scan->blocks.size() <= 10;
        }
        at += 2 + length;
    }
}

bool FindMcuBits(const JpegScan& scan, const std::vector<unsigned char>& unstuffed, int mcus,
    std::vector<quint32>* bits)
{
    // Fewer bytes than the eight zeros UnstuffJpegData appends means there is no data to walk.
    if (unstuffed.size() < 8)
        return false;
    bits->resize(std::size_t(mcus) + 1);
    quint32* out = bits->data();
    const unsigned char* data = unstuffed.data();
    // Counts real bits only; running into the padding counts as a failure.
    const quint64 dataBits = quint64(unstuffed.size() - 8) * 8;
    // The bits from `position` on, at least 32 of them: read again from memory only when
    // fewer are left, so that most codes cost a shift and a table look-up.
    quint64 position = 0;
    std::uint64_t window = 0;
    int held = 0;
    const auto refill = [&] {
        // Clamped so that the eight-byte read never passes the padding. Once position is beyond
        // the data, the window holds stale bits, and the check after the MCU rejects them.
        const quint64 byte = std::min<quint64>(position >> 3, dataBits >> 3);
        window = qFromBigEndian<quint64>(data + byte) << (position & 7);
        // The bits before position in its first byte were shifted out, so 64 - (position & 7) bits
        // are valid.
        held = 64 - int(position & 7);
    };
    const auto consume = [&](int count) {
        window <<= count;
        held -= count;
        position += quint64(count);
        // Refilling below 32 bits leaves enough bits for any code together with its extra bits.
        if (held < 32)
            refill();
    };
    // The next code's symbol, and its length in `length`; -1 when no code matches.
    const auto decode = [&](const JpegScan::Table& table, int* length) -> int {
        const auto look = std::size_t(window >> (64 - JpegScan::Table::kFast));
        if ((*length = table.fastLength[look]) != 0)
            return table.fastSymbol[look];
        // The top 16 bits. Lengths 12 to 16 are tried in turn: bits at most maxCode for a length
        // form a code of that length; otherwise they begin a longer one.
        const auto code16 = qint32(window >> 48);
        for (int bitsLong = JpegScan::Table::kFast + 1; bitsLong <= 16; ++bitsLong) {
            const qint32 code = code16 >> (16 - bitsLong);
            if (code <= table.maxCode[std::size_t(bitsLong)]) {
                const qint32 index = table.offset[std::size_t(bitsLong)] + code;
                if (index < 0 || index >= qint32(table.symbols.size()))
                    return -1;
                *length = bitsLong;
                return table.symbols[std::size_t(index)];
            }
        }
        return -1;
    };
    refill();
    const auto* blocks = scan.blocks.data();
    const std::size_t blockCount = scan.blocks.size();
    for (int mcu = 0; mcu < mcus; ++mcu) {
        // Where this MCU begins, before its first block.
        out[mcu] = quint32(position);
        for (std::size_t b = 0; b < blockCount; ++b) {
            const JpegScan::Table& dc = scan.dc[blocks[b].first];
            const JpegScan::Table& ac = scan.ac[blocks[b].second];
            int length = 0;
            const int category = decode(dc, &length);
            // A DC category is its count of extra bits, at most 11 for 8-bit samples.
            if (category < 0 || category > 11)
                return false;
            // A code and its extra bits at once: at most 16 + 11 bits, all held.
            consume(length + category);
            for (int k = 1; k < 64;) {
                const int symbol = decode(ac, &length);
                if (symbol < 0)
                    return false;
                // An AC symbol holds the zero run in its high nibble and the size in its low
                // nibble; the size's bits follow the code.
                const int size = symbol & 15;
                consume(length + size);
                if (size == 0) {
                    // With size 0, 0xF0 is sixteen zeros; any other symbol ends the block.
                    if (symbol != 0xF0)
                        break;
                    k += 16;
                    continue;
                }
                // Skips the zero run and the coefficient itself: from k 1, symbol 0x23 leaves k at
                // 4. Passing 64 means the data does not parse.
                k += (symbol >> 4) + 1;
                if (k > 64)
                    return false;
            }
        }
        // Checked once per MCU, so at most one MCU's worth of bits is read past the data.
        if (position > dataBits)
            return false;
    }
    // The end of the last MCU, so that MCU i spans out[i] to out[i + 1].
    out[mcus] = quint32(position);
    return true;
}

void UnstuffJpegData(QByteArrayView data, std::vector<unsigned char>* bytes)
{
    bytes->clear();
    bytes->reserve(std::size_t(data.size()) + 8);
    const auto* at = reinterpret_cast<const unsigned char*>(data.data());
    const auto* end = at + data.size();
    while (at < end) {
        const auto* marker
            = static_cast<const unsigned char*>(std::memchr(at, kMarker, std::size_t(end - at)));
        // Copies up to and including each 0xFF and drops a zero right after it, so FF 00 12
        // becomes FF 12; a 0xFF followed by anything else is kept along with that byte.
        const unsigned char* stop = marker ? marker + 1 : end;
        bytes->insert(bytes->end(), at, stop);
        at = stop;
        if (marker && at < end && *at == 0)
            ++at;
    }
    // Eight zero bytes so that the 64-bit reads near the end stay inside the buffer.
    bytes->insert(bytes->end(), 8, 0);
}

void JpegBitWriter::clear()
{
    m_bits.clear();
    m_count = 0;
    m_bytes.clear();
}

bool JpegBitWriter::copy(const std::vector<unsigned char>& unstuffed, quint32 from, quint32 to)
{
    // The range must end within the real bits, before the eight padding bytes.
    if (unstuffed.size() < 8 || to < from || std::size_t(to) > (unstuffed.size() - 8) * 8)
        return false;
    // Room for every bit after the copy, plus eight bytes for put's whole-word read and write.
    // Resize zeroes only the new bytes, which keeps the zeros past m_count that put needs.
    m_bits.resize(std::size_t((m_count + (to - from) + 7) / 8) + 8, 0);
    const unsigned char* source = unstuffed.data();
    quint32 at = from;
    if ((at & 7) == (m_count & 7) && to - at >= 64) {
        // In step with the bits written: whole bytes are copied as they are, once the rest of
        // the byte under way is written.
        if (const int head = int((8 - (at & 7)) & 7)) {
            // Head is the number of bits up to the next byte boundary, the same on both sides. At
            // bit 13 it is 3, after which both sides are byte-aligned.
            put(ReadBits(source, at, head), head);
            at += quint32(head);
        }
        const quint32 whole = (to - at) / 8;
        // Whole bytes overwrite the destination and leave the bytes after them zero; the fewer
        // than 8 bits left over go through the loop below.
        std::memcpy(m_bits.data() + m_count / 8, source + at / 8, whole);
        m_count += quint64(whole) * 8;
        at += whole * 8;
    }
    for (; at < to;) {
        // 32 bits at a time, the most that put and ReadBits take.
        const int count = int(std::min<quint32>(32, to - at));
        put(ReadBits(source, at, count), count);
        at += quint32(count);
    }
    return true;
}

void JpegBitWriter::put(std::uint64_t value, int count)
{
    unsigned char* word = m_bits.data() + m_count / 8;
    qToBigEndian<quint64>(
        qFromBigEndian<quint64>(word) | value << (64 - count) >> (m_count & 7), word);
    m_count += quint64(count);
}

QByteArrayView JpegBitWriter::finish()
{
    // Pads to a whole byte with one bits: at 13 bits, pad is 3 and the last byte ends in 111. The
    // resize gives put its eight bytes of room.
    if (const int pad = int((8 - m_count % 8) % 8)) {
        m_bits.resize(std::size_t((m_count + 7) / 8) + 8, 0);
        put((std::uint64_t(1) << pad) - 1, pad);
    }
    // A 0xFF byte of data is followed by a stuffed zero.
    m_bytes.clear();
    const auto* at = m_bits.data();
    // After padding, m_count is a whole number of bytes.
    const auto* end = at + m_count / 8;
    while (at < end) {
        const auto* marker
            = static_cast<const unsigned char*>(std::memchr(at, kMarker, std::size_t(end - at)));
        const unsigned char* stop = marker ? marker + 1 : end;
        m_bytes.insert(m_bytes.end(), at, stop);
        if (marker)
            m_bytes.push_back(0);
        at = stop;
    }
    return bytes();
}

} // namespace zavazo
