/*
 * Maps box schemes to and from their stored words through one table, and gives each text kind its
 * starting position, font, size and colour. The constructor fills all four items from
 * DefaultTextItem, and ResetDesign takes the same defaults back but restores only some fields.
 * setImagePath keeps the shown name in step with the path, and setBoxOptions bounds the contact
 * count.
 */
#include "design/QslDesign.h"

#include "files/ProgramFolder.h"

#include <algorithm>

namespace zavazo {

namespace {

struct SchemeWord {
    BoxScheme scheme;
    const char16_t* word;
};

// One table serves both directions, so a word listed here is both written and read back. None has
// no entry, so BoxSchemeWord gives "" for it.
constexpr std::array<SchemeWord, 6> kSchemeWords = { {
    { BoxScheme::Verde, u"Verde" },
    { BoxScheme::Azul, u"Azul" },
    { BoxScheme::Amarillo, u"Amarillo" },
    { BoxScheme::Celeste, u"Celeste" },
    { BoxScheme::Rojo, u"Rojo" },
    { BoxScheme::Negro, u"Negro" },
} };

} // namespace

QString BoxSchemeWord(BoxScheme scheme)
{
    for (const auto& entry : kSchemeWords) {
        if (entry.scheme == scheme)
            return QString::fromUtf16(entry.word);
    }
    return {};
}

BoxScheme BoxSchemeFromWord(const QString& word)
{
    for (const auto& entry : kSchemeWords) {
        // The match is exact and case-sensitive: "verde" or " Verde" gives None.
        if (word == QStringView(entry.word))
            return entry.scheme;
    }
    return BoxScheme::None;
}

TextItem DefaultTextItem(ItemKind kind)
{
    const QString tahoma = QStringLiteral("Tahoma");
    switch (kind) {
    case ItemKind::Call:
        // Under the 0x00BBGGRR layout, 255 is pure red; 14737632 (0xE0E0E0) is a light grey; 65280
        // (0x00FF00) is green.
        return { {}, QStringLiteral("0"), QStringLiteral("-700"), tahoma, QStringLiteral("150"),
            255, 1, 0 };
    case ItemKind::Nombres:
        return { {}, QStringLiteral("2000"), QStringLiteral("2500"), tahoma, QStringLiteral("50"),
            14737632, 1, 0 };
    case ItemKind::Domicilio:
        return { {}, QStringLiteral("3000"), QStringLiteral("3500"), tahoma, QStringLiteral("30"),
            14737632, 1, 0 };
    case ItemKind::Otro:
        return { {}, QStringLiteral("0"), QStringLiteral("0"), tahoma, QStringLiteral("50"), 65280,
            1, 0 };
    }
    // Reached only for a value outside the four kinds, and gives an empty item.
    return {};
}

QslDesign::QslDesign()
{
    for (ItemKind kind : kItemKinds)
        item(kind) = DefaultTextItem(kind);
}

void QslDesign::setBoxOptions(const BoxOptions& options)
{
    m_boxOptions = options;
    // For example, 0 becomes 1 and 9 becomes 6. Every other option is copied as given.
    m_boxOptions.contactsPerCard
        = std::clamp(options.contactsPerCard, 1, BoxOptions::kMaxContactsPerCard);
}

void QslDesign::setImagePath(const QString& path)
{
    m_imagePath = path;
    // The name is the file part of the path, cut to 1000 characters. An empty path gives an empty
    // name.
    m_imageName = FileNamePart(path).left(kMaxImageNameLength);
}

void ResetDesign(QslDesign& design)
{
    design.setImagePath(QString());
    for (ItemKind kind : kItemKinds) {
        const TextItem defaults = DefaultTextItem(kind);
        TextItem& item = design.item(kind);
        // The text is emptied for every kind, Otro included, even where its position is kept.
        item.text.clear();
        item.fontName = defaults.fontName;
        item.fontSize = defaults.fontSize;
        item.color = defaults.color;
        item.bold = defaults.bold;
        item.italic = defaults.italic;
        switch (kind) {
        case ItemKind::Call:
            item.y = defaults.y;
            break;
        case ItemKind::Nombres:
        case ItemKind::Domicilio:
            item.x = defaults.x;
            item.y = defaults.y;
            break;
        case ItemKind::Otro:
            break;
        }
    }
}

} // namespace zavazo
