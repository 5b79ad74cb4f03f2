/*
 * Draws a card design onto the renderer's CardSurface and fills its contact box. RedrawDesign
 * reads or takes the background and makes it the surface's picture. drawDesign then draws the box
 * frame (DrawQsoBox) before printing each design text at its own position. FillQsoData prints the
 * contacts into the cells that frame lays out, records each printed text's rectangle in m_boxTexts
 * and can add a QR code. Every box position comes from a Grid: twentieths of the width across,
 * rows of (height/20 − 30) twips down, moved up when several data rows would pass the bottom edge.
 * Font sizes that fit a height come from a process-wide, mutex-guarded memo of measured heights
 * that can be saved to bytes and read back, and the badge is drawn once and cached per scaled
 * size.
 */
#include "render/DesignRenderer.h"

#include "design/Numbers.h"
#include "render/Fonts.h"
#include "render/Twips.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace zavazo {

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kCellGrey = 0xC0C0C0;
// Colour references keep red in the low byte, so 0x0000FF is pure red, not blue.
constexpr std::int32_t kCallSignRed = 0x0000FF;

// A function-local static, so every call returns a reference to the same string; callers pass it
// to ResolveFontFamily rather than using it as a family directly.
const QString& BoxFace()
{
    static const QString face = QStringLiteral("Trebuchet MS");
    return face;
}

// One box scheme with the colour its filled parts take (box) and the colour of the letters printed
// on them (letter), both colour references.
struct SchemeColors {
    BoxScheme scheme;
    std::int32_t box;
    std::int32_t letter;
};

// In the order the schemes are examined; a design holds at most one.
constexpr SchemeColors kSchemeColors[] = {
    { BoxScheme::Azul, 0xC00000, 0xFFFFFF },
    { BoxScheme::Verde, 0x004000, 0xFFFFFF },
    { BoxScheme::Amarillo, 0x80FFFF, 0x000000 },
    { BoxScheme::Celeste, 0xFFFFC0, 0xC00000 },
    { BoxScheme::Rojo, 0x0000FF, 0xFFFFFF },
    { BoxScheme::Negro, 0x000000, 0xFFFFFF },
};

// Heights of "Hola" per font and size, shared by every renderer of the process.
struct HeightMemo {
    QMutex mutex;
    // Keyed by FontKey. Element i is the height in twips of "Hola" at integer size i + 1, so each
    // list holds sizes 1, 2, 3… without gaps. A list only grows: FitFontSize appends to it, and
    // MeasuredHeightsFrom replaces it only with a longer one.
    QHash<QString, std::vector<double>> heights;
};

// A function-local static, so it is built once, on first use, even when several renderers ask at
// the same time.
HeightMemo& SharedHeightMemo()
{
    static HeightMemo memo;
    return memo;
}

// The NUL keeps a face's name from running into the two flag characters. For example, face
// "Arial", bold and not italic, gives "Arial\0b-", and the same face italic only gives
// "Arial\0-i".
QString FontKey(const QString& face, bool bold, bool italic)
{
    return face + QChar(u'\0') + QChar(bold ? u'b' : u'-') + QChar(italic ? u'i' : u'-');
}

// Paints the badge at one fixed large pixel size. badgePicture keeps the result in a static and
// ScaledBadge shrinks it to each size it is painted at, so this drawing runs at most once per
// process.
QImage DrawBadge()
{
    constexpr int kWidth = 2733;
    constexpr int kHeight = 774;
    QImage badge(kWidth, kHeight, QImage::Format_RGB32);
    SetCardResolution(badge);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(18, 52, 120));
    sky.setColorAt(1, QColor(6, 20, 58));
    painter.fillRect(badge.rect(), sky);
    painter.setPen(QPen(QColor(240, 200, 40), 36));
    painter.setBrush(Qt::NoBrush);
    // The pen is 36 pixels wide and straddles the path, so insetting the rectangle by half of it
    // (18 on each side) puts the stroke's outer edge exactly on the image border.
    painter.drawRoundedRect(QRectF(18, 18, kWidth - 36, kHeight - 36), 90, 90);

    // Emblem: a mast on a disc with the waves it sends out.
    const QPointF centre(400, kHeight / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 200, 40));
    painter.drawEllipse(centre, 270, 270);
    painter.setBrush(QColor(6, 20, 58));
    QPainterPath mast;
    mast.moveTo(centre.x() - 90, centre.y() + 230);
    mast.lineTo(centre.x(), centre.y() - 150);
    mast.lineTo(centre.x() + 90, centre.y() + 230);
    mast.closeSubpath();
    painter.drawPath(mast);
    // The ball at the mast's top. The two arcs below are centred on it, with radii 50 and 100.
    painter.drawEllipse(QPointF(centre.x(), centre.y() - 165), 42, 42);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(6, 20, 58), 30, Qt::SolidLine, Qt::RoundCap));
    for (int ring = 1; ring <= 2; ++ring) {
        const double radius = 50.0 * ring;
        const QRectF arc(centre.x() - radius, centre.y() - 165 - radius, 2 * radius, 2 * radius);
        // Angles are in sixteenths of a degree: the arc starts at 30° and spans 120°, so each wave
        // is the upper part of a circle around the ball, from 30° to 150°.
        painter.drawArc(arc, 30 * 16, 120 * 16);
    }

    QFont title(ResolveFontFamily(BoxFace()));
    title.setBold(true);
    title.setPixelSize(340);
    painter.setFont(title);
    painter.setPen(Qt::white);
    // The texts stand in the area right of the emblem, from x 760 to 60 pixels short of the right
    // edge.
    painter.drawText(
        QRectF(760, 40, kWidth - 820, 520), Qt::AlignCenter, QStringLiteral("ZA VAZo"));
    QFont motto(title);
    motto.setPixelSize(160);
    painter.setFont(motto);
    painter.setPen(QColor(240, 200, 40));
    painter.drawText(
        QRectF(760, 520, kWidth - 820, 200), Qt::AlignCenter, QStringLiteral("QSL DIGITAL"));
    painter.end();
    return badge;
}

// The badge at the size it is painted, scaled once per size.
QImage ScaledBadge(int width, int height)
{
    // Scaling is done while the lock is held, so two threads asking for the same size never scale
    // it twice. Each size stays cached for the rest of the process.
    static QMutex mutex;
    static QHash<quint64, QImage> scaled;
    // Width in the high 32 bits, height in the low 32: a 300 × 85 badge gets (300 << 32) | 85, and
    // no two sizes share a key.
    const quint64 key
        = (static_cast<quint64>(static_cast<quint32>(width)) << 32) | static_cast<quint32>(height);
    QMutexLocker lock(&mutex);
    auto found = scaled.constFind(key);
    if (found != scaled.constEnd())
        return *found;
    QImage image = DesignRenderer::badgePicture().scaled(
        width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.insert(key, image);
    return image;
}

// The failure a design number gives when ReadDesignNumber cannot read it as a number.
DesignRenderer::Failure TypeMismatch()
{
    return { DesignRenderer::kTypeMismatch, QStringLiteral("No coinciden los tipos") };
}

// The columns of the data rows, in printing order. With "PSE"/"TNX" the satellite column
// gives its right part to a "QSL" column.
struct BoxColumn {
    enum Kind { Date, Time, Band, Mode, Report, Satellite, Qsl };
    Kind kind;
    // from and to are in column units (twentieths of the card's width); Grid::X turns them into
    // twips.
    double from;
    double to;
    // The header text's left edge; 0 centres it on `centre` instead.
    double titleX;
    // When set, the pixel that moves the text position to the title is painted in the box colour
    // instead of the colour already under it (see printAt).
    bool titleOnBoxColor;
    // The column's centre in column units: data texts are centred on centre × u. Titles use it
    // only when titleX is 0.
    double centre;
};

// Six columns that touch (each one's `to` is the next one's `from`) and together cover units 3 to
// 16, the width of the box's frame.
constexpr BoxColumn kColumns[] = {
    { BoxColumn::Date, 3, 6, 4, true, 4.5 },
    { BoxColumn::Time, 6, 7.5, 6.5, true, 6.7 },
    { BoxColumn::Band, 7.5, 9.5, 8, true, 8.4 },
    { BoxColumn::Mode, 9.5, 11.5, 10, false, 10.35 },
    { BoxColumn::Report, 11.5, 13, 11.9, false, 12.2 },
    { BoxColumn::Satellite, 13, 16, 14, false, 14.33 },
};

// With PSE/TNX the satellite column ends at 14.6 and the QSL column takes 14.6–16, so the box
// keeps its total width. Both centre their titles (titleX 0).
constexpr BoxColumn kSatelliteBesideQsl = { BoxColumn::Satellite, 13, 14.6, 0, false, 13.8 };
constexpr BoxColumn kQslColumn = { BoxColumn::Qsl, 14.6, 16, 0, false, 15.3 };

// Gives six columns, or seven with pseTnx. The last standard column (Satellite) is swapped for its
// narrow form before QSL is appended, so QSL always comes last.
std::vector<BoxColumn> BoxColumns(const BoxOptions& options)
{
    std::vector<BoxColumn> columns(std::begin(kColumns), std::end(kColumns));
    if (options.pseTnx) {
        columns.back() = kSatelliteBesideQsl;
        columns.push_back(kQslColumn);
    }
    return columns;
}

QString ColumnTitle(BoxColumn::Kind kind, const BoxOptions& options)
{
    // Band's header reads "MHz" only when the box shows frequencies alone; any other band setting
    // keeps "BANDA", since the column may then hold band names.
    switch (kind) {
    case BoxColumn::Date:
        return QStringLiteral("FECHA");
    case BoxColumn::Time:
        return QStringLiteral("UTC");
    case BoxColumn::Band:
        return options.bandShown == BandShown::Frequency ? QStringLiteral("MHz")
                                                         : QStringLiteral("BANDA");
    case BoxColumn::Mode:
        return QStringLiteral("MODO");
    case BoxColumn::Report:
        return QStringLiteral("RS(T)");
    case BoxColumn::Satellite:
        return QStringLiteral("Satélite");
    case BoxColumn::Qsl:
        return QStringLiteral("QSL");
    }
    // Reached only for a kind outside the enumerators listed above.
    return {};
}

// A frequency the log gave in MHz ("14.074", "7"); a Cabrillo band designator ("1.2G") or
// anything else is no frequency, and the band is printed instead.
bool IsMegahertz(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0;
}

QString BandText(const CardQso& contact, BandShown shown)
{
    const QString& band = contact.record.Band;
    const QString frequency = contact.extras.Frequency.trimmed();
    // Falls back to the band when only the band is wanted or the frequency is not in MHz. For
    // example, band "20m" with frequency " 14.074 " gives "20m" for Band, "14.074" for Frequency
    // and "20m 14.074" otherwise. An empty band with a valid frequency gives the frequency alone.
    if (shown == BandShown::Band || !IsMegahertz(frequency))
        return band;
    if (shown == BandShown::Frequency || band.isEmpty())
        return frequency;
    return band + u' ' + frequency;
}

// A static empty contact lent out when a card has fewer contacts than rows, so the fill code can
// always read a record through a reference.
const CardQso& NoContact()
{
    static const CardQso empty;
    return empty;
}

} // namespace

CardBox CardBoxFor(const QslDesign& design, int rows)
{
    // The row count is clamped to 1..kMaxContactsPerCard, so 0 or a negative count still gives one
    // row. The station's call is the design's Call text.
    return { design.boxOptions(), std::clamp(rows, 1, BoxOptions::kMaxContactsPerCard),
        design.item(ItemKind::Call).text };
}

QString DisplayedCall(const QString& call, bool slashedZero)
{
    if (!slashedZero)
        return call;
    // Every ASCII zero becomes Ø (U+00D8): "X0Y0" shows as "XØYØ". Other characters are kept.
    QString shown = call;
    shown.replace(u'0', QChar(0x00D8));
    return shown;
}

QString BoxFamily()
{
    return ResolveFontFamily(BoxFace());
}

QString BoxTexts(const std::vector<CardQso>& contacts)
{
    // The fixed words and the Ø that FillQsoData can print on its own, followed by every contact's
    // fields run together without separators. The result covers the characters a fill of these
    // contacts can print, not its separate texts.
    QString texts = QStringLiteral("via TNX QSL PSE / ") + QChar(0x00D8);
    for (const CardQso& contact : contacts) {
        const QsoRecord& r = contact.record;
        for (const QString* text : { &r.CallSign, &r.Date, &r.Time, &r.Mode, &r.Band, &r.Report,
                 &r.Satellite, &r.Notes, &contact.extras.Frequency, &contact.extras.QslVia })
            texts += *text;
    }
    return texts;
}

QString QrCodeText(
    const QString& stationCall, const std::vector<CardQso>& contacts, BandShown bandShown)
{
    // The first line is "<first call> DE <station>", with no call before " DE " when there are no
    // contacts. Each contact then adds a line of date, time, "UTC", the band text as the box shows
    // it, and mode.
    QString text = (contacts.empty() ? QString() : contacts.front().record.CallSign)
        + QStringLiteral(" DE ") + stationCall;
    for (const CardQso& contact : contacts) {
        const QsoRecord& r = contact.record;
        text += u'\n' + r.Date + u' ' + r.Time + QStringLiteral(" UTC ")
            + BandText(contact, bandShown) + u' ' + r.Mode;
    }
    return text;
}

// The box grid of a card with its data rows. Points above the data rows are read with Y,
// those of data row r with Row, those below the rows with Below; every one is moved up by
// `shift` twips when the box would pass the bottom edge. With one row and no shift these
// are the box's constants as they always were, in the same arithmetic.
struct DesignRenderer::Grid {
    // u is the column unit (width / 20) and v the row unit (height / 20 − 30), both in twips.
    double u = 0;
    double v = 0;
    int rows = 1;
    double shift = 0;

    // Products are rounded through float, as the surface works in single precision, so the same
    // point always gives the same pixel.
    double X(double a) const { return static_cast<float>(a * u); }
    double Y(double b) const { return static_cast<float>(b * v - shift); }
    double Row(double b, int r) const { return static_cast<float>((b + r) * v - shift); }
    // Point b of the last data row: with 3 rows, Below(19.3) is (19.3 + 2) × v − shift.
    double Below(double b) const { return Row(b, rows - 1); }
};

namespace {

DesignRenderer::Grid MakeGrid(double widthTwips, double heightTwips, int rows)
{
    DesignRenderer::Grid g;
    g.u = widthTwips / 20;
    // For example, a card 8000 twips high gives v = 400 − 30 = 370.
    g.v = heightTwips / 20 - 30;
    g.rows = std::clamp(rows, 1, BoxOptions::kMaxContactsPerCard);
    // A single row never shifts, which keeps the one-row box exactly where it always was.
    if (g.rows > 1) {
        // The frame's bottom and the badge's, with the frame's line, stay on the card; the top
        // of the box never goes above the card's.
        const double lowest
            = std::max(g.Below(19.3), g.Below(18.2) + DesignRenderer::kBadgeHeight) + 2 * TPP;
        // The shift is only what the lowest point passes the card's height by. Its upper limit
        // 14.9 × v makes Y(14.9), the box's top, no less than 0. When lowest is 500 twips past the
        // bottom, the shift is 500 unless that exceeds 14.9 × v.
        g.shift = std::clamp(lowest - heightTwips, 0.0, std::max(0.0, 14.9 * g.v));
    }
    return g;
}

} // namespace

DesignRenderer::Grid DesignRenderer::grid(int rows) const
{
    // Uses the surface's current size, so a picture must have been set (setPicture/RedrawDesign)
    // before any box is drawn or filled.
    return MakeGrid(m_surface.widthTwips(), m_surface.heightTwips(), rows);
}

double DesignRenderer::BoxTop(double heightTwips, int rows)
{
    // The width is irrelevant here because only Y is read. Y(14.9) is the top edge that m_boxRect
    // gets in DrawQsoBox.
    return MakeGrid(0, heightTwips, rows).Y(14.9);
}

QString DesignRenderer::Failure::message() const
{
    // The number stands apart from the words: run together they read "archivoError:53".
    QString separator;
    // Punctuation at the end already separates, so only a space follows; other words get ". " and
    // an empty description gets nothing. "Falta el archivo" with 53 gives "Falta el archivo.
    // Error:53" followed by CRLF.
    if (!description.isEmpty())
        separator = QStringView(u".!?:").contains(description.back()) ? QStringLiteral(" ")
                                                                      : QStringLiteral(". ");
    return description + separator + QStringLiteral("Error:") + QString::number(number)
        + QStringLiteral("\r\n");
}

QString DesignRenderer::Failure::pictureText(const QString& name) const
{
    // Only the missing-file number gets its own wording; every other number reads as an unreadable
    // picture.
    return number == kFileNotFound ? QStringLiteral("Falta la imagen: ") + name
                                   : QStringLiteral("No se puede leer la imagen: ") + name;
}

DesignRenderer::Result DesignRenderer::RedrawDesign(const QslDesign& design, bool swl, int rows)
{
    // A design without a background file draws nothing and leaves the surface as it was.
    if (design.imagePath().isEmpty())
        return {};
    Failure failure;
    QString warning;
    QImage background = CardSurface::readPicture(
        design.imagePath(), &failure.description, &failure.number, &warning);
    // A failed read returns readPicture's own description and number; its warning is passed on
    // only with a drawn card.
    if (background.isNull())
        return { failure, {} };
    Result result = redraw(design, std::move(background), swl, rows);
    result.warning = warning;
    return result;
}

DesignRenderer::Result DesignRenderer::RedrawDesign(
    const QslDesign& design, const QImage& background, bool swl, int rows)
{
    // The picture is supplied, but a design without a background path still draws nothing, as the
    // reading overload does.
    if (design.imagePath().isEmpty())
        return {};
    return redraw(design, background, swl, rows);
}

DesignRenderer::Result DesignRenderer::redraw(
    const QslDesign& design, QImage background, bool swl, int rows)
{
    // Cleared before anything else, so a failure leaves no rectangles from an earlier design.
    m_textRects = {};
    if (background.isNull())
        return { Failure { kInvalidPicture, QStringLiteral("Imagen no válida") }, {} };
    // Replaces the surface's picture and size, so nothing drawn for an earlier design survives.
    m_surface.setPicture(std::move(background));
    return { drawDesign(design, swl, rows), {} };
}

std::optional<DesignRenderer::Failure> DesignRenderer::setItemFont(const TextItem& item)
{
    // The face is set before the size is checked, so a failing item still leaves its face on the
    // surface.
    m_surface.setFontFace(item.fontName);
    const std::optional<float> size = ReadDesignNumber(item.fontSize);
    if (!size)
        return TypeMismatch();
    // Written as a negated test so that a NaN size is refused as well as sizes of zero, below zero
    // or above kMaxFontSize.
    if (!(*size > 0.0f && *size <= kMaxFontSize))
        return Failure { kInvalidPropertyValue, QStringLiteral("Valor de propiedad no válido") };
    m_surface.setFontSize(*size);
    // Only the value 1 turns bold or italic on; any other value means off.
    m_surface.setFontBold(item.bold == 1);
    m_surface.setFontItalic(item.italic == 1);
    return std::nullopt;
}

std::optional<QSizeF> DesignRenderer::measureText(const TextItem& item)
{
    // Any font failure gives nothing, without saying which one; the font set so far stays on the
    // surface.
    if (setItemFont(item))
        return std::nullopt;
    return QSizeF(m_surface.textWidth(item.text), m_surface.textHeight(item.text));
}

std::optional<DesignRenderer::Failure> DesignRenderer::drawDesign(
    const QslDesign& design, bool swl, int rows)
{
    // The box is drawn first, so design texts that overlap it are printed over it.
    DrawQsoBox(design, swl, rows);
    for (ItemKind kind : kItemKinds) {
        const TextItem& item = design.item(kind);
        const QString text = kind == ItemKind::Call
            ? DisplayedCall(item.text, design.boxOptions().slashedZero)
            : item.text;
        if (auto failure = setItemFont(item))
            return failure;

        const std::optional<float> x = ReadDesignNumber(item.x);
        const std::optional<float> y = ReadDesignNumber(item.y);
        if (!x || !y)
            return TypeMismatch();
        // Moving the text position by setting a pixel in the colour it already has leaves
        // no mark. Call moves even off the card (its default Y is above the top edge); the
        // others outside the card print where the previous text left the position.
        const std::int32_t under = m_surface.readPixel(*x, *y);
        if (under != -1)
            m_surface.setDrawColor(under);
        if (under != -1 || kind == ItemKind::Call)
            m_surface.setPixel(*x, *y);
        m_surface.setDrawColor(item.color);
        // Taken at the text position before printing, since printText moves it to the next line.
        m_textRects[static_cast<int>(kind)] = QRectF(m_surface.currentX(), m_surface.currentY(),
            m_surface.textWidth(text), m_surface.textHeight(text));
        m_surface.printText(text);
    }
    return std::nullopt;
}

double DesignRenderer::ColumnUnit() const
{
    // The same unit as Grid::u, without the single-precision rounding.
    return m_surface.widthTwips() / 20;
}

double DesignRenderer::RowUnit() const
{
    // The same unit as Grid::v, without the single-precision rounding and without any shift for
    // extra rows.
    return m_surface.heightTwips() / 20 - 30;
}

// Finds the smallest integer size from 1 to kFitLimit whose "Hola" height reaches targetTwips, or
// kFitLimit + 1 when none does. The surface is left at that size. For example, with known heights
// [150, 210, 270] and a target of 200, size 2 comes from the memo without measuring; a target of
// 300 measures from size 4 on.
int DesignRenderer::FitFontSize(double targetTwips, const QString& face, bool bold, bool italic)
{
    m_surface.setFontFace(face);
    m_surface.setFontBold(bold);
    m_surface.setFontItalic(italic);

    const QString key = FontKey(face, bold, italic);
    HeightMemo& memo = SharedHeightMemo();
    int result = 0;
    std::size_t known = 0;
    {
        QMutexLocker lock(&memo.mutex);
        const std::vector<double>& heights = memo.heights[key];
        for (std::size_t i = 0; i < heights.size() && result == 0; ++i) {
            if (heights[i] >= targetTwips)
                result = static_cast<int>(i) + 1;
        }
        known = heights.size();
    }
    // Measuring uses the surface's font and runs without the lock. The lock is taken again only to
    // append, so other threads are not held up by text layout.
    if (result == 0 && known < static_cast<std::size_t>(kFitLimit)) {
        std::vector<double> measured;
        for (int size = static_cast<int>(known) + 1; size <= kFitLimit; ++size) {
            m_surface.setFontSize(static_cast<float>(size));
            measured.push_back(m_surface.textHeight(QStringLiteral("Hola")));
            if (measured.back() >= targetTwips) {
                result = size;
                break;
            }
        }
        QMutexLocker lock(&memo.mutex);
        std::vector<double>& heights = memo.heights[key];
        // Skips the sizes another thread appended in between. With known 3, measured holding sizes
        // 4–7 and the list grown to 5 meanwhile, i starts at 2, so only sizes 6 and 7 are added.
        // This relies on lists only ever growing.
        for (std::size_t i = heights.size() - known; i < measured.size(); ++i)
            heights.push_back(measured[i]);
    }
    if (result == 0)
        result = kFitLimit + 1;
    m_surface.setFontSize(static_cast<float>(result));
    return result;
}

QByteArray DesignRenderer::MeasuredHeights()
{
    // Per font: its key's length and UTF-16 units, the number of heights and the heights.
    HeightMemo& memo = SharedHeightMemo();
    QMutexLocker lock(&memo.mutex);
    QByteArray bytes;
    // Counts and heights are written as raw memory, in the host's byte order.
    const auto addCount = [&bytes](quint32 count) {
        bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    };
    // In the fonts' order, not the hash's (which differs from run to run): the same heights
    // give the same bytes in every program.
    QStringList fonts = memo.heights.keys();
    fonts.sort();
    for (const QString& font : fonts) {
        const std::vector<double>& heights = *memo.heights.constFind(font);
        addCount(static_cast<quint32>(font.size()));
        bytes.append(reinterpret_cast<const char*>(font.utf16()), font.size() * 2);
        addCount(static_cast<quint32>(heights.size()));
        bytes.append(reinterpret_cast<const char*>(heights.data()),
            qsizetype(heights.size() * sizeof(double)));
    }
    return bytes;
}

// Reads the layout MeasuredHeights writes. The whole buffer is parsed into `read` before the memo
// is touched, so a truncated buffer or a count above kFitLimit returns false and changes nothing.
// An empty buffer returns true and changes nothing.
bool DesignRenderer::MeasuredHeightsFrom(QByteArrayView bytes)
{
    QHash<QString, std::vector<double>> read;
    qsizetype at = 0;
    const auto count = [&](quint32* value) {
        if (bytes.size() - at < qsizetype(sizeof *value))
            return false;
        std::memcpy(value, bytes.data() + at, sizeof *value);
        at += sizeof *value;
        return true;
    };
    while (at < bytes.size()) {
        quint32 keyLength = 0;
        quint32 heights = 0;
        if (!count(&keyLength) || bytes.size() - at < qsizetype(keyLength) * 2)
            return false;
        QString key(qsizetype(keyLength), Qt::Uninitialized);
        std::memcpy(key.data(), bytes.data() + at, qsizetype(keyLength) * 2);
        at += qsizetype(keyLength) * 2;
        if (!count(&heights) || heights > quint32(kFitLimit)
            || bytes.size() - at < qsizetype(heights * sizeof(double)))
            return false;
        // A font that appears twice in the bytes keeps its later list.
        std::vector<double>& values = read[key];
        values.resize(heights);
        std::memcpy(values.data(), bytes.data() + at, heights * sizeof(double));
        at += qsizetype(heights * sizeof(double));
    }
    HeightMemo& memo = SharedHeightMemo();
    QMutexLocker lock(&memo.mutex);
    for (auto it = read.begin(); it != read.end(); ++it) {
        std::vector<double>& known = memo.heights[it.key()];
        // A list from the bytes is taken only when it is longer than the known one, so importing
        // never loses sizes already measured.
        if (it.value().size() > known.size())
            known = std::move(it.value());
    }
    return true;
}

void DesignRenderer::printAt(const QString& text, double x, double y, bool onBoxColor)
{
    // On the box colour, the pixel that moves the position is painted in the box colour; otherwise
    // it takes the colour already under it. Either way it leaves no visible mark on its
    // background.
    if (onBoxColor) {
        m_surface.setDrawColor(m_boxColor);
    } else {
        const std::int32_t under = m_surface.readPixel(x, y);
        // Off the card readPixel gives -1: the colour is left as it was, and setPixel only moves
        // the position, painting nothing.
        if (under != -1)
            m_surface.setDrawColor(under);
    }
    m_surface.setPixel(x, y);
    m_surface.setDrawColor(m_letterColor);
    m_surface.printText(text);
}

void DesignRenderer::DrawQsoBox(const QslDesign& design, bool swl, int rows)
{
    CardSurface& s = m_surface;
    const auto setBoxFont = [&s](float size) {
        s.setFontFace(BoxFace());
        s.setFontSize(size);
        s.setFontBold(true);
        s.setFontItalic(false);
    };
    setBoxFont(18);
    s.setLineWidth(1);

    m_boxColor = kBlack;
    m_letterColor = kBlack;
    // Without a matching scheme the box and its letters stay black.
    for (const SchemeColors& colors : kSchemeColors) {
        if (design.box() == colors.scheme) {
            m_boxColor = colors.box;
            m_letterColor = colors.letter;
        }
    }

    const BoxOptions& options = design.boxOptions();
    const Grid g = grid(rows);
    // Grid multipliers are exact decimals; the products go to the surface in single precision.
    const auto X = [&g](double a) { return g.X(a); };
    const auto Y = [&g](double b) { return g.Y(b); };
    const auto Below = [&g](double b) { return g.Below(b); };
    // Heights, not positions: a box moved up keeps its sizes.
    const auto height = [&g](double b) { return static_cast<double>(static_cast<float>(b * g.v)); };
    setBoxFont(18);
    // Sets the surface to the size whose text height fills one row, for the "CONFIRMO" line.
    FitFontSize(height(1), BoxFace(), true, false);

    // The title row: the whole width white, then its left part (3–9) in the box colour with a
    // black edge, where the heading is printed.
    s.fillRectangle(X(3), Y(15), X(16), Y(16), kWhite);
    s.fillRectangle(X(3), Y(15), X(9), Y(16), m_boxColor);
    s.outlineRectangle(X(3), Y(15), X(9), Y(16), kBlack);
    printAt(swl ? QStringLiteral("CONFIRMO SWL CON") : QStringLiteral("CONFIRMO QSO CON"), X(4),
        Y(15), true);

    const std::vector<BoxColumn> columns = BoxColumns(options);
    const auto dataCells = [&](const BoxColumn& column, bool fill) {
        for (int r = 0; r < g.rows; ++r) {
            if (fill)
                s.fillRectangle(
                    X(column.from), g.Row(16.5, r), X(column.to), g.Row(17.5, r), kWhite);
            else
                s.outlineRectangle(
                    X(column.from), g.Row(16.5, r), X(column.to), g.Row(17.5, r), kBlack);
        }
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const BoxColumn& column = columns[i];
        s.fillRectangle(X(column.from), Y(16), X(column.to), Y(16.5), m_boxColor);
        // The first two columns fill their data cells before outlining the header.
        if (i < 2) {
            dataCells(column, true);
            s.outlineRectangle(X(column.from), Y(16), X(column.to), Y(16.5), kCellGrey);
        } else {
            s.outlineRectangle(X(column.from), Y(16), X(column.to), Y(16.5), kCellGrey);
            dataCells(column, true);
        }
        dataCells(column, false);
        if (i == 0) {
            // After the first column's header, all titles, including the first's own, use the size
            // fitted to 0.65 of a row.
            s.setFontSize(12);
            FitFontSize(height(0.65), s.fontFace(), s.fontBold(), s.fontItalic());
        }
        const QString title = ColumnTitle(column.kind, options);
        if (column.titleX > 0) {
            printAt(title, X(column.titleX), Y(15.95), column.titleOnBoxColor);
        } else {
            // The narrower columns of the options centre their titles and keep them inside.
            const double width = X(column.to) - X(column.from) - 0.1 * g.u;
            const float size = s.fontSize();
            while (s.textWidth(title) > width && s.fontSize() > 1)
                s.setFontSize(s.fontSize() - 1);
            printAt(title, X(column.centre) - s.textWidth(title) / 2, Y(15.95), false);
            s.setFontSize(size);
        }
    }

    // The notes area spans from the last data row's bottom to 19.3, with a box-coloured band from
    // 17.5 to 18 where "NOTAS" is printed.
    s.fillRectangle(X(3), Below(17.5), X(16), Below(19.3), kWhite);
    s.fillRectangle(X(3), Below(17.5), X(16), Below(18), m_boxColor);
    s.outlineRectangle(X(3), Below(17.5), X(16), Below(19.3), kCellGrey);
    s.outlineRectangle(X(3), Below(17.5), X(16), Below(19.3), kBlack);
    printAt(QStringLiteral("NOTAS"), X(3.2), Below(17.47), false);

    // The outer frame goes over every edge drawn before: first a one-pixel white line, then a
    // two-pixel line in the box colour, whose extra pixel lies outside on the top and left.
    s.outlineRectangle(X(3), Y(15), X(16), Below(19.3), kWhite);
    s.setLineWidth(2);
    s.outlineRectangle(X(3), Y(15), X(16), Below(19.3), m_boxColor);

    const double badgeX = X(16.2);
    const double badgeY = Below(18.2);
    // The pixel size is the difference between the pixel positions of the two edges, not the
    // rounded width, so the cached badge matches the pixels the rectangle spans.
    const int badgeWidth = TwipsToPixel(badgeX + kBadgeWidth) - TwipsToPixel(badgeX);
    const int badgeHeight = TwipsToPixel(badgeY + kBadgeHeight) - TwipsToPixel(badgeY);
    s.paintPicture(ScaledBadge(badgeWidth, badgeHeight), badgeX, badgeY, kBadgeWidth, kBadgeHeight);
    s.outlineRectangle(badgeX, badgeY, badgeX + kBadgeWidth, badgeY + kBadgeHeight, m_boxColor);
    s.setLineWidth(1);
    // Starts at 14.9, just above the frame, where the call is printed, and ends at whichever is
    // lower: the notes frame or the badge.
    m_boxRect = QRectF(QPointF(X(3), Y(14.9)),
        QPointF(badgeX + kBadgeWidth, std::max(Below(19.3), badgeY + kBadgeHeight)));
}

void DesignRenderer::recordText(const QString& text, const QRectF& cell, double width)
{
    // Empty texts print nothing and are not recorded.
    if (text.isEmpty())
        return;
    // Uses the current text position, so it has to come after the move and before printText. A
    // negative width means the text is measured here.
    m_boxTexts.push_back({ text,
        QRectF(m_surface.currentX(), m_surface.currentY(),
            width >= 0 ? width : m_surface.textWidth(text), m_surface.textHeight(text)),
        cell });
}

// Moves the text position to (x, y) without leaving a mark.
void DesignRenderer::moveTo(double x, double y)
{
    // The colour under the point is painted back onto it, so the move leaves no mark. Off the card
    // only the position moves.
    const std::int32_t under = m_surface.readPixel(x, y);
    if (under != -1)
        m_surface.setDrawColor(under);
    m_surface.setPixel(x, y);
}

// Prints `text` in black centred on `centre`, at the current size or smaller so that it is no
// wider than `maxWidth` (and then lower, in the middle of the row); the size is put back
// afterwards.
void DesignRenderer::printFitted(
    const QString& text, double centre, double y, double maxWidth, const QRectF& cell)
{
    CardSurface& s = m_surface;
    const float size = s.fontSize();
    // The height at the starting size, so a text that had to shrink can be centred vertically in
    // the same row height.
    const double height = s.textHeight(text);
    while (s.textWidth(text) > maxWidth && s.fontSize() > 1)
        s.setFontSize(s.fontSize() - 1);
    // A smaller text stands in the middle of the row rather than at its top.
    moveTo(static_cast<float>(centre - s.textWidth(text) / 2),
        static_cast<float>(y + (height - s.textHeight(text)) / 2));
    recordText(text, cell);
    s.setDrawColor(kBlack);
    s.printText(text);
    s.setFontSize(size);
}

void DesignRenderer::FillQsoData(const QsoRecord& record)
{
    // One record becomes one contact with default extras, in a default-constructed CardBox.
    FillQsoData({ CardQso { record, {} } }, CardBox());
}

void DesignRenderer::FillQsoData(const std::vector<CardQso>& contacts, const CardBox& box)
{
    CardSurface& s = m_surface;
    s.setFontFace(BoxFace());
    s.setFontBold(true);
    s.setFontItalic(false);
    const Grid g = grid(box.rows);
    const double u = g.u;
    const double v = g.v;
    const BoxOptions& options = box.options;
    s.setLineWidth(1);
    // Cleared per fill, so m_boxTexts lists only this card's texts, in printing order.
    m_boxTexts.clear();

    // A card without contacts prints empty values, as an empty record always did.
    const std::size_t shown = std::min<std::size_t>(contacts.size(), std::size_t(g.rows));
    // Rows past the box's row count are not printed. A card with no contacts reads NoContact's
    // empty fields.
    const CardQso& first = shown > 0 ? contacts.front() : NoContact();

    const auto placeCentred = [&](const QString& text, double centre, double y, int size,
                                  std::int32_t color, const QRectF& cell) {
        s.setFontSize(static_cast<float>(size));
        const double width = s.textWidth(text);
        const float halfWidth = static_cast<float>(width / 2);
        // centre is in column units; the text starts half its width to the left of centre × u. The
        // width measured here is passed on to recordText, so the text is not measured twice.
        const double x = static_cast<float>(centre * u - halfWidth);
        moveTo(x, y);
        recordText(text, cell, width);
        s.setDrawColor(color);
        s.printText(text);
    };

    const double rowHeight = static_cast<float>(1 * v);
    // One size fits every row: the same height in the same face.
    const int size = FitFontSize(rowHeight, s.fontFace(), s.fontBold(), s.fontItalic());

    // Title row: the worked call in the white part, with its QSL manager and the thanks.
    const QRectF titleCell(QPointF(g.X(9), g.Y(15)), QPointF(g.X(16), g.Y(16)));
    const QString call = DisplayedCall(first.record.CallSign, options.slashedZero);
    QString via;
    // The first shown contact with a QSL manager supplies the "via" text; later managers are
    // ignored.
    for (std::size_t i = 0; i < shown && via.isEmpty(); ++i) {
        const QString manager = contacts[i].extras.QslVia.trimmed();
        if (!manager.isEmpty())
            via = QStringLiteral("via ") + DisplayedCall(manager, options.slashedZero);
    }
    // Thanks are printed only with PSE/TNX and only when every shown contact has its QSL received;
    // with none shown there are none.
    bool thanks = options.pseTnx && shown > 0;
    for (std::size_t i = 0; i < shown; ++i)
        thanks = thanks && contacts[i].extras.QslReceived;
    if (via.isEmpty() && !thanks) {
        // With nothing beside it, the call is centred on unit 12 in red, 4 sizes above the row
        // size.
        placeCentred(call, 12, g.Y(14.9), size + 4, kCallSignRed, titleCell);
    } else {
        // The right edge starts 0.1 unit inside the title cell; "TNX QSL" is right-aligned there,
        // and the call and manager must end 0.15 unit further left.
        double right = titleCell.right() - 0.1 * u;
        if (thanks) {
            const QString thanksText = QStringLiteral("TNX QSL");
            s.setFontSize(static_cast<float>(size));
            right -= s.textWidth(thanksText);
            moveTo(static_cast<float>(right), g.Y(14.95));
            recordText(thanksText, titleCell);
            s.setDrawColor(kBlack);
            s.printText(thanksText);
            right -= 0.15 * u;
        }
        const double left = titleCell.left() + 0.1 * u;
        // The call and its manager, smaller together when they would not fit beside the rest.
        int callSize = size + 4;
        int viaSize = size;
        double callWidth = 0;
        double viaWidth = 0;
        const double gap = via.isEmpty() ? 0 : 0.15 * u;
        for (;;) {
            s.setFontSize(static_cast<float>(callSize));
            callWidth = s.textWidth(call);
            s.setFontSize(static_cast<float>(viaSize));
            viaWidth = s.textWidth(via);
            // Each pass shrinks both texts by one point (the manager no lower than 1) until they
            // fit. With size 10 the first tries are 14/10, then 13/9, and so on; size 1 for the
            // call ends the loop whether or not they fit.
            if (callWidth + gap + viaWidth <= right - left || callSize <= 1)
                break;
            --callSize;
            viaSize = std::max(1, viaSize - 1);
        }
        const double total = callWidth + gap + viaWidth;
        const double x = static_cast<float>(
            std::clamp(12 * u - total / 2, left, std::max(left, right - total)));
        const double y = g.Y(14.9);
        s.setFontSize(static_cast<float>(callSize));
        const double callHeight = s.textHeight(call);
        moveTo(x, y);
        recordText(call, titleCell);
        s.setDrawColor(kCallSignRed);
        s.printText(call);
        if (!via.isEmpty()) {
            s.setFontSize(static_cast<float>(viaSize));
            // The manager's text stands on the call's line.
            const double viaX = static_cast<float>(x + callWidth + gap);
            // The manager's bottom is aligned with the call's: y plus the call's height minus its
            // own.
            moveTo(viaX, static_cast<float>(y + callHeight - s.textHeight(via)));
            recordText(via, titleCell);
            s.setDrawColor(kBlack);
            s.printText(via);
        }
    }

    // The data rows, in the columns' order (Band before Mode, as the columns stand).
    const std::vector<BoxColumn> columns = BoxColumns(options);
    // At least one row is printed, so an empty card still shows empty values in every column.
    for (std::size_t r = 0; r < std::max<std::size_t>(shown, 1); ++r) {
        const CardQso& contact = r < shown ? contacts[r] : NoContact();
        const QsoRecord& record = contact.record;
        const int row = static_cast<int>(r);
        const double y = g.Row(16.45, row);
        for (const BoxColumn& column : columns) {
            const QRectF cell(QPointF(g.X(column.from), g.Row(16.5, row)),
                QPointF(g.X(column.to), g.Row(17.5, row)));
            const double fitWidth = cell.width() - 0.1 * u;
            s.setFontSize(static_cast<float>(size));
            switch (column.kind) {
            case BoxColumn::Date:
                placeCentred(record.Date, column.centre, y, size, kBlack, cell);
                break;
            case BoxColumn::Time:
                placeCentred(record.Time, column.centre, y, size, kBlack, cell);
                break;
            case BoxColumn::Band:
                // Band alone keeps the fixed column centre; any text with a frequency is shrunk to
                // fit and centred on the cell's middle in twips.
                if (options.bandShown == BandShown::Band) {
                    placeCentred(record.Band, column.centre, y, size, kBlack, cell);
                } else {
                    printFitted(
                        BandText(contact, options.bandShown), cell.center().x(), y, fitWidth, cell);
                }
                break;
            case BoxColumn::Mode:
                placeCentred(record.Mode, column.centre, y, size, kBlack, cell);
                break;
            case BoxColumn::Report:
                placeCentred(record.Report, column.centre, y, size, kBlack, cell);
                break;
            case BoxColumn::Satellite:
                if (!options.pseTnx) {
                    placeCentred(record.Satellite, column.centre, y, size, kBlack, cell);
                } else {
                    // In the narrower PSE/TNX column the satellite name is shrunk to fit; centre ×
                    // u converts the column centre to twips, as printFitted expects.
                    printFitted(record.Satellite, column.centre * u, y, fitWidth, cell);
                }
                break;
            case BoxColumn::Qsl:
                // Only rows holding a contact get "TNX" (QSL received) or "PSE"; a padding row
                // leaves the cell empty.
                if (r < shown) {
                    printFitted(
                        contact.extras.QslReceived ? QStringLiteral("TNX") : QStringLiteral("PSE"),
                        column.centre * u, y, fitWidth, cell);
                }
                break;
            }
        }
    }

    // Notes: the first contact's, and those of the others joined on while they fit.
    QString notes = first.record.Notes;
    s.setFontSize(static_cast<float>(size));
    const double notesWidth = g.X(16) - g.X(3.2) - 0.1 * u;
    for (std::size_t i = 1; i < shown; ++i) {
        const QString& note = contacts[i].record.Notes;
        // Empty notes, notes equal to the first contact's and notes already contained (also as
        // part of a longer text) are skipped. Joining stops at the first note that would not fit,
        // so shorter later notes are not tried. "A" then "B" gives "A / B".
        if (note.isEmpty() || note == first.record.Notes || notes.contains(note))
            continue;
        const QString joined = notes.isEmpty() ? note : notes + QStringLiteral(" / ") + note;
        if (s.textWidth(joined) > notesWidth)
            break;
        notes = joined;
    }
    const QRectF notesCell(QPointF(g.X(3), g.Below(18)), QPointF(g.X(16), g.Below(19.3)));
    s.setFontSize(static_cast<float>(size));
    const double notesX = static_cast<float>(3.2 * u);
    // Notes are printed at 18.12 of the last row, just under the box-coloured band.
    const double notesY = g.Below(18.12);
    moveTo(notesX, notesY);
    recordText(notes, notesCell);
    s.setDrawColor(kBlack);
    s.printText(notes);

    if (options.qrCode) {
        // The QR code lists only the contacts printed on the card, not those beyond its rows.
        std::vector<CardQso> onCard(contacts.begin(), contacts.begin() + std::ptrdiff_t(shown));
        drawQrCode(QrCodeText(box.stationCall, onCard, options.bandShown), g);
    }
    s.setLineWidth(1);
}

void DesignRenderer::drawQrCode(const QString& text, const Grid& g)
{
    CardSurface& s = m_surface;
    // Right of the box, from its top down to just above the badge: a white square with a
    // quiet zone, each module a whole number of pixels, so that a phone reads it.
    constexpr int kQuietModules = 2;
    // The code goes right of the box, at the badge's left edge, from the box's top to 0.1 row
    // above the badge.
    const double left = g.X(16.2);
    const double top = g.Y(15);
    const double bottom = g.Below(18.2) - 0.1 * g.v;
    // The width stops at unit 19.8 or two pixels short of the card's right edge, whichever is
    // nearer.
    const double width = std::min(g.X(19.8), s.widthTwips() - 2 * TPP) - left;
    const int side = static_cast<int>(std::floor(std::min(width, bottom - top) / TPP));
    if (side <= 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    if (!code)
        return;
    const int modules = code->width + 2 * kQuietModules;
    // Whole pixels per module. For example, a version-1 code (21 modules) plus two quiet modules
    // on each side gives 25; a side of 200 pixels gives 8 pixels each and an image 200 pixels
    // across.
    const int modulePixels = side / modules;
    if (modulePixels < 1)
        return;
    const int pixels = modules * modulePixels;
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each module byte is set for a dark module; the other bits are not read.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            const int px = (x + kQuietModules) * modulePixels;
            const int py = (y + kQuietModules) * modulePixels;
            for (int dy = 0; dy < modulePixels; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(py + dy));
                std::fill(line + px, line + px + modulePixels, qRgb(0, 0, 0));
            }
        }
    }
    // The corner is snapped to a whole pixel, so each module starts on a pixel boundary and is
    // painted without resampling.
    const int leftPixel = TwipsToPixel(left);
    const int topPixel = TwipsToPixel(top);
    s.paintPicture(image, PixelsToTwips(leftPixel), PixelsToTwips(topPixel), PixelsToTwips(pixels),
        PixelsToTwips(pixels));
}

const QImage& DesignRenderer::badgePicture()
{
    // Drawn on first use, once per process, even when several threads ask first.
    static const QImage badge = DrawBadge();
    return badge;
}

} // namespace zavazo
