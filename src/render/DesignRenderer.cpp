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

#include <cmath>
#include <vector>

namespace zavazo {

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kCellGrey = 0xC0C0C0;
constexpr std::int32_t kCallSignRed = 0x0000FF;

const QString& boxFace()
{
    static const QString face = QStringLiteral("Trebuchet MS");
    return face;
}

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
    QHash<QString, std::vector<double>> heights;
};

HeightMemo& heightMemo()
{
    static HeightMemo memo;
    return memo;
}

QString fontKey(const QString& face, bool bold, bool italic)
{
    return face + QChar(u'\0') + QChar(bold ? u'b' : u'-') + QChar(italic ? u'i' : u'-');
}

QImage drawBadge()
{
    constexpr int kWidth = 2733;
    constexpr int kHeight = 774;
    QImage badge(kWidth, kHeight, QImage::Format_RGB32);
    setCardResolution(badge);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(18, 52, 120));
    sky.setColorAt(1, QColor(6, 20, 58));
    painter.fillRect(badge.rect(), sky);
    painter.setPen(QPen(QColor(240, 200, 40), 36));
    painter.setBrush(Qt::NoBrush);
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
    painter.drawEllipse(QPointF(centre.x(), centre.y() - 165), 42, 42);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(6, 20, 58), 30, Qt::SolidLine, Qt::RoundCap));
    for (int ring = 1; ring <= 2; ++ring) {
        const double radius = 50.0 * ring;
        const QRectF arc(centre.x() - radius, centre.y() - 165 - radius, 2 * radius, 2 * radius);
        painter.drawArc(arc, 30 * 16, 120 * 16);
    }

    QFont title(ResolveFontFamily(boxFace()));
    title.setBold(true);
    title.setPixelSize(340);
    painter.setFont(title);
    painter.setPen(Qt::white);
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
QImage scaledBadge(int width, int height)
{
    static QMutex mutex;
    static QHash<quint64, QImage> scaled;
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

DesignRenderer::Failure typeMismatch()
{
    return { DesignRenderer::kTypeMismatch, QStringLiteral("No coinciden los tipos") };
}

} // namespace

QString DesignRenderer::Failure::message() const
{
    // The number stands apart from the words: run together they read "archivoError:53".
    QString separator;
    if (!description.isEmpty())
        separator = QStringView(u".!?:").contains(description.back()) ? QStringLiteral(" ")
                                                                      : QStringLiteral(". ");
    return description + separator + QStringLiteral("Error:") + QString::number(number)
        + QStringLiteral("\r\n");
}

DesignRenderer::Result DesignRenderer::RedrawDesign(const QslDesign& design, bool swl)
{
    if (design.imagePath().isEmpty())
        return {};
    Failure failure;
    QString warning;
    QImage background = CardSurface::readPicture(
        design.imagePath(), &failure.description, &failure.number, &warning);
    if (background.isNull())
        return { failure, {} };
    Result result = redraw(design, std::move(background), swl);
    result.warning = warning;
    return result;
}

DesignRenderer::Result DesignRenderer::RedrawDesign(
    const QslDesign& design, const QImage& background, bool swl)
{
    if (design.imagePath().isEmpty())
        return {};
    return redraw(design, background, swl);
}

DesignRenderer::Result DesignRenderer::redraw(const QslDesign& design, QImage background, bool swl)
{
    m_textRects = {};
    if (background.isNull())
        return { Failure { kInvalidPicture, QStringLiteral("Imagen no válida") }, {} };
    m_surface.setPicture(std::move(background));
    return { drawDesign(design, swl), {} };
}

std::optional<DesignRenderer::Failure> DesignRenderer::setItemFont(const TextItem& item)
{
    m_surface.setFontFace(item.fontName);
    const std::optional<float> size = readDesignNumber(item.fontSize);
    if (!size)
        return typeMismatch();
    if (!(*size > 0.0f && *size <= kMaxFontSize))
        return Failure { kInvalidPropertyValue, QStringLiteral("Valor de propiedad no válido") };
    m_surface.setFontSize(*size);
    m_surface.setFontBold(item.bold == 1);
    m_surface.setFontItalic(item.italic == 1);
    return std::nullopt;
}

std::optional<QSizeF> DesignRenderer::measureText(const TextItem& item)
{
    if (setItemFont(item))
        return std::nullopt;
    return QSizeF(m_surface.textWidth(item.text), m_surface.textHeight(item.text));
}

std::optional<DesignRenderer::Failure> DesignRenderer::drawDesign(const QslDesign& design, bool swl)
{
    DrawQsoBox(design, swl);
    for (ItemKind kind : kItemKinds) {
        const TextItem& item = design.item(kind);
        if (auto failure = setItemFont(item))
            return failure;

        const std::optional<float> x = readDesignNumber(item.x);
        const std::optional<float> y = readDesignNumber(item.y);
        if (!x || !y)
            return typeMismatch();
        // Moving the text position by setting a pixel in the colour it already has leaves
        // no mark. Call moves even off the card (its default Y is above the top edge); the
        // others outside the card print where the previous text left the position.
        const std::int32_t under = m_surface.readPixel(*x, *y);
        if (under != -1)
            m_surface.setDrawColor(under);
        if (under != -1 || kind == ItemKind::Call)
            m_surface.setPixel(*x, *y);
        m_surface.setDrawColor(item.color);
        m_textRects[static_cast<int>(kind)] = QRectF(m_surface.currentX(), m_surface.currentY(),
            m_surface.textWidth(item.text), m_surface.textHeight(item.text));
        m_surface.printText(item.text);
    }
    return std::nullopt;
}

double DesignRenderer::ColumnUnit() const
{
    return m_surface.widthTwips() / 20;
}

double DesignRenderer::RowUnit() const
{
    return m_surface.heightTwips() / 20 - 30;
}

int DesignRenderer::FitFontSize(double targetTwips, const QString& face, bool bold, bool italic)
{
    m_surface.setFontFace(face);
    m_surface.setFontBold(bold);
    m_surface.setFontItalic(italic);

    const QString key = fontKey(face, bold, italic);
    HeightMemo& memo = heightMemo();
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
        for (std::size_t i = heights.size() - known; i < measured.size(); ++i)
            heights.push_back(measured[i]);
    }
    if (result == 0)
        result = kFitLimit + 1;
    m_surface.setFontSize(static_cast<float>(result));
    return result;
}

void DesignRenderer::printAt(const QString& text, double x, double y, bool onBoxColor)
{
    if (onBoxColor) {
        m_surface.setDrawColor(m_boxColor);
    } else {
        const std::int32_t under = m_surface.readPixel(x, y);
        if (under != -1)
            m_surface.setDrawColor(under);
    }
    m_surface.setPixel(x, y);
    m_surface.setDrawColor(m_letterColor);
    m_surface.printText(text);
}

void DesignRenderer::DrawQsoBox(const QslDesign& design, bool swl)
{
    CardSurface& s = m_surface;
    const auto setBoxFont = [&s](float size) {
        s.setFontFace(boxFace());
        s.setFontSize(size);
        s.setFontBold(true);
        s.setFontItalic(false);
    };
    setBoxFont(18);
    s.setLineWidth(1);

    m_boxColor = kBlack;
    m_letterColor = kBlack;
    for (const SchemeColors& colors : kSchemeColors) {
        if (design.box() == colors.scheme) {
            m_boxColor = colors.box;
            m_letterColor = colors.letter;
        }
    }

    const double u = ColumnUnit();
    const double v = RowUnit();
    // Grid multipliers are exact decimals; the products go to the surface in single precision.
    const auto X = [u](double a) { return static_cast<double>(static_cast<float>(a * u)); };
    const auto Y = [v](double b) { return static_cast<double>(static_cast<float>(b * v)); };
    setBoxFont(18);
    FitFontSize(Y(1), boxFace(), true, false);

    s.fillRectangle(X(3), Y(15), X(16), Y(16), kWhite);
    s.fillRectangle(X(3), Y(15), X(9), Y(16), m_boxColor);
    s.outlineRectangle(X(3), Y(15), X(9), Y(16), kBlack);
    printAt(swl ? QStringLiteral("CONFIRMO SWL CON") : QStringLiteral("CONFIRMO QSO CON"), X(4),
        Y(15), true);

    s.fillRectangle(X(3), Y(16), X(6), Y(16.5), m_boxColor);
    s.fillRectangle(X(3), Y(16.5), X(6), Y(17.5), kWhite);
    s.outlineRectangle(X(3), Y(16), X(6), Y(16.5), kCellGrey);
    s.outlineRectangle(X(3), Y(16.5), X(6), Y(17.5), kBlack);
    s.setFontSize(12);
    FitFontSize(Y(0.65), s.fontFace(), s.fontBold(), s.fontItalic());
    printAt(QStringLiteral("FECHA"), X(4), Y(15.95), true);

    s.fillRectangle(X(6), Y(16), X(7.5), Y(16.5), m_boxColor);
    s.fillRectangle(X(6), Y(16.5), X(7.5), Y(17.5), kWhite);
    s.outlineRectangle(X(6), Y(16), X(7.5), Y(16.5), kCellGrey);
    s.outlineRectangle(X(6), Y(16.5), X(7.5), Y(17.5), kBlack);
    printAt(QStringLiteral("UTC"), X(6.5), Y(15.95), true);

    struct Column {
        double from;
        double to;
        const char16_t* title;
        double textX;
        bool onBoxColor;
    };
    static constexpr Column kColumns[] = {
        { 7.5, 9.5, u"BANDA", 8, true },
        { 9.5, 11.5, u"MODO", 10, false },
        { 11.5, 13, u"RS(T)", 11.9, false },
        { 13, 16, u"Satélite", 14, false },
    };
    for (const Column& column : kColumns) {
        s.fillRectangle(X(column.from), Y(16), X(column.to), Y(16.5), m_boxColor);
        s.outlineRectangle(X(column.from), Y(16), X(column.to), Y(16.5), kCellGrey);
        s.fillRectangle(X(column.from), Y(16.5), X(column.to), Y(17.5), kWhite);
        s.outlineRectangle(X(column.from), Y(16.5), X(column.to), Y(17.5), kBlack);
        printAt(QString::fromUtf16(column.title), X(column.textX), Y(15.95), column.onBoxColor);
    }

    s.fillRectangle(X(3), Y(17.5), X(16), Y(19.3), kWhite);
    s.fillRectangle(X(3), Y(17.5), X(16), Y(18), m_boxColor);
    s.outlineRectangle(X(3), Y(17.5), X(16), Y(19.3), kCellGrey);
    s.outlineRectangle(X(3), Y(17.5), X(16), Y(19.3), kBlack);
    printAt(QStringLiteral("NOTAS"), X(3.2), Y(17.47), false);

    s.outlineRectangle(X(3), Y(15), X(16), Y(19.3), kWhite);
    s.setLineWidth(2);
    s.outlineRectangle(X(3), Y(15), X(16), Y(19.3), m_boxColor);

    const double badgeX = X(16.2);
    const double badgeY = Y(18.2);
    const int badgeWidth = twipsToPixel(badgeX + kBadgeWidth) - twipsToPixel(badgeX);
    const int badgeHeight = twipsToPixel(badgeY + kBadgeHeight) - twipsToPixel(badgeY);
    s.paintPicture(scaledBadge(badgeWidth, badgeHeight), badgeX, badgeY, kBadgeWidth, kBadgeHeight);
    s.outlineRectangle(badgeX, badgeY, badgeX + kBadgeWidth, badgeY + kBadgeHeight, m_boxColor);
    s.setLineWidth(1);
}

void DesignRenderer::FillQsoData(const QsoRecord& record)
{
    CardSurface& s = m_surface;
    s.setFontFace(boxFace());
    s.setFontBold(true);
    s.setFontItalic(false);
    const double u = ColumnUnit();
    const double v = RowUnit();
    s.setLineWidth(1);

    struct Field {
        QString QsoRecord::*value;
        double column;
        double row;
        bool centred;
        int extraPoints;
        std::int32_t color;
    };
    // In printing order: Band before Mode, as the columns stand.
    static const Field kFields[] = {
        { &QsoRecord::CallSign, 12, 14.9, true, 4, kCallSignRed },
        { &QsoRecord::Date, 4.5, 16.45, true, 0, kBlack },
        { &QsoRecord::Time, 6.7, 16.45, true, 0, kBlack },
        { &QsoRecord::Band, 8.4, 16.45, true, 0, kBlack },
        { &QsoRecord::Mode, 10.35, 16.45, true, 0, kBlack },
        { &QsoRecord::Report, 12.2, 16.45, true, 0, kBlack },
        { &QsoRecord::Satellite, 14.33, 16.45, true, 0, kBlack },
        { &QsoRecord::Notes, 3.2, 18.12, false, 0, kBlack },
    };
    const double rowHeight = static_cast<float>(1 * v);
    // One size fits every row: the same height in the same face.
    const int size = FitFontSize(rowHeight, s.fontFace(), s.fontBold(), s.fontItalic());
    for (const Field& field : kFields) {
        const QString& value = record.*field.value;
        s.setFontSize(static_cast<float>(size + field.extraPoints));
        const float halfWidth = static_cast<float>(s.textWidth(value) / 2);
        const double x = field.centred ? static_cast<float>(field.column * u - halfWidth)
                                       : static_cast<float>(field.column * u);
        const double y = static_cast<float>(field.row * v);
        const std::int32_t under = s.readPixel(x, y);
        if (under != -1)
            s.setDrawColor(under);
        s.setPixel(x, y);
        s.setDrawColor(field.color);
        s.printText(value);
    }
    s.setLineWidth(1);
}

const QImage& DesignRenderer::badgePicture()
{
    static const QImage badge = drawBadge();
    return badge;
}

} // namespace zavazo
