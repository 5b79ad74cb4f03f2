#include "render/JpegEncoder.h"

#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace zavazo {

namespace {

// RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on little-endian machines.
constexpr J_COLOR_SPACE kPixelLayout
    = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg reports errors through a callback that must not return; it jumps back into
// Compress() instead.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt-data notes) only concern decoders.
void IgnoreMessage(j_common_ptr) { }

} // namespace

struct JpegEncoder::State {
    jpeg_compress_struct cinfo {};
    ErrorManager errors {};
    jpeg_destination_mgr destination {};
    // Grows to the largest card encoded on this thread and stays.
    std::vector<unsigned char> buffer;
    std::size_t size = 0;
    std::vector<JSAMPROW> rows;
    bool created = false;
};

namespace {

using State = JpegEncoder::State;

State& StateOf(j_compress_ptr cinfo)
{
    return *static_cast<State*>(cinfo->client_data);
}

void InitDestination(j_compress_ptr cinfo)
{
    State& s = StateOf(cinfo);
    s.destination.next_output_byte = s.buffer.data();
    s.destination.free_in_buffer = s.buffer.size();
}

// Called when the whole buffer is full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    State& s = StateOf(cinfo);
    const std::size_t used = s.buffer.size();
    bool grown = false;
    try {
        s.buffer.resize(used * 2);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    s.destination.next_output_byte = s.buffer.data() + used;
    s.destination.free_in_buffer = s.buffer.size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    State& s = StateOf(cinfo);
    s.size = s.buffer.size() - s.destination.free_in_buffer;
}

// A libjpeg error comes back here through longjmp, so nothing with a destructor lives in
// this function.
// restartMcus 0: a restart marker after every MCU row; kNoRestarts: none.
bool Compress(State& s, int width, int height, int quality, int restartMcus)
{
    jpeg_compress_struct& c = s.cinfo;
    if (setjmp(s.errors.jump)) {
        jpeg_abort_compress(&c);
        return false;
    }
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 4;
    c.in_color_space = kPixelLayout;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Every setting a splice depends on is set here, never left to a default: a row encoded
    // alone gives the bytes it has inside the whole picture only when the tables are the
    // standard ones, nothing is smoothed across rows and the sampling is fixed.
    c.dct_method = JDCT_IFAST;
    c.optimize_coding = FALSE;
    c.smoothing_factor = 0;
    c.restart_interval = static_cast<unsigned int>(std::max(restartMcus, 0));
    c.restart_in_rows = restartMcus == 0 ? 1 : 0;
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        jpeg_write_scanlines(&c, s.rows.data() + c.next_scanline, c.image_height - c.next_scanline);
    }
    jpeg_finish_compress(&c);
    return true;
}

bool Create(State& s)
{
    jpeg_compress_struct& c = s.cinfo;
    c.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = ErrorExit;
    s.errors.manager.output_message = IgnoreMessage;
    if (setjmp(s.errors.jump))
        return false;
    jpeg_create_compress(&c);
    c.client_data = &s;
    s.destination.init_destination = InitDestination;
    s.destination.empty_output_buffer = EmptyOutputBuffer;
    s.destination.term_destination = TermDestination;
    c.dest = &s.destination;
    return true;
}

void Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

bool Prepare(State& s, int width, int height, QString* error)
{
    try {
        s.rows.resize(static_cast<std::size_t>(height));
        // A first guess that most cards fit in; the buffer doubles when one does not.
        const std::size_t guess = static_cast<std::size_t>(width) * height / 2 + 4096;
        if (s.buffer.size() < guess)
            s.buffer.resize(guess);
    } catch (const std::bad_alloc&) {
        Fail(error, QStringLiteral("no hay memoria para codificar la imagen"));
        return false;
    }
    return true;
}

QByteArrayView Run(State& s, int width, int height, int quality, int restartMcus, QString* error)
{
    s.size = 0;
    if (!Compress(s, width, height, std::clamp(quality, 1, 100), restartMcus)) {
        Fail(error, QString::fromLocal8Bit(s.errors.message));
        return {};
    }
    return QByteArrayView(s.buffer.data(), static_cast<qsizetype>(s.size));
}

} // namespace

int JpegEncoder::restartInterval(int width, Restarts restarts)
{
    const int rowMcus = (std::max(width, 1) + kMcuRowHeight - 1) / kMcuRowHeight;
    if (restarts == Restarts::Rows || width % kMcuRowHeight != 0)
        return rowMcus;
    // Fewer MCUs than half the target would cost more in markers than they save.
    for (int mcus = std::min(kRestartTarget, rowMcus); mcus * 2 >= kRestartTarget; --mcus) {
        if (rowMcus % mcus == 0)
            return mcus;
    }
    return rowMcus;
}

JpegEncoder::JpegEncoder()
    : m_state(std::make_unique<State>())
{
    m_state->created = Create(*m_state);
}

JpegEncoder::~JpegEncoder()
{
    if (m_state->created)
        jpeg_destroy_compress(&m_state->cinfo);
}

QByteArrayView JpegEncoder::encode(
    const QImage& image, int quality, QString* error, int firstRow, int rowCount, Restarts restarts)
{
    State& s = *m_state;
    if (!s.created) {
        Fail(error, QStringLiteral("no se pudo iniciar el codificador JPEG"));
        return {};
    }
    if (image.isNull()) {
        Fail(error, QStringLiteral("la imagen está vacía"));
        return {};
    }
    if (rowCount < 0)
        rowCount = image.height() - firstRow;
    if (firstRow < 0 || rowCount <= 0 || firstRow + rowCount > image.height()) {
        Fail(error, QStringLiteral("las filas pedidas no están en la imagen"));
        return {};
    }
    const bool direct
        = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? image : image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) {
        Fail(error, QStringLiteral("no hay memoria para convertir la imagen"));
        return {};
    }

    if (!Prepare(s, pixels.width(), rowCount, error))
        return {};
    // libjpeg only reads through these.
    for (int y = 0; y < rowCount; ++y)
        s.rows[static_cast<std::size_t>(y)]
            = const_cast<JSAMPROW>(pixels.constScanLine(firstRow + y));
    const int interval = restartInterval(pixels.width(), restarts);
    const int rowMcus = (pixels.width() + kMcuRowHeight - 1) / kMcuRowHeight;
    return Run(s, pixels.width(), rowCount, quality, interval == rowMcus ? 0 : interval, error);
}

QByteArrayView JpegEncoder::encodeLines(const unsigned char* const* lines, int lineCount, int width,
    int quality, QString* error, int restartMcus)
{
    State& s = *m_state;
    if (!s.created) {
        Fail(error, QStringLiteral("no se pudo iniciar el codificador JPEG"));
        return {};
    }
    if (!lines || lineCount <= 0 || width <= 0 || restartMcus < kNoRestarts
        || restartMcus > 65535) {
        Fail(error, QStringLiteral("la imagen está vacía"));
        return {};
    }
    if (!Prepare(s, width, lineCount, error))
        return {};
    for (int y = 0; y < lineCount; ++y)
        s.rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(lines[y]);
    return Run(s, width, lineCount, quality, restartMcus, error);
}

} // namespace zavazo
