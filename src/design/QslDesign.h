#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace zavazo {

enum class ItemKind { Call = 0, Nombres = 1, Domicilio = 2, Otro = 3 };
inline constexpr std::array<ItemKind, 4> kItemKinds
    = { ItemKind::Call, ItemKind::Nombres, ItemKind::Domicilio, ItemKind::Otro };

enum class BoxScheme { None, Verde, Azul, Amarillo, Celeste, Rojo, Negro };

// The word a scheme is stored as ("" for None), and the scheme a stored word names.
QString BoxSchemeWord(BoxScheme scheme);
// None unless `word` is exactly one of the six words.
BoxScheme BoxSchemeFromWord(const QString& word);

// One placed text. Positions and size stay the text the editor or the file gave them;
// they become numbers only where they are drawn. Colours are references 0x00BBGGRR.
struct TextItem {
    QString text;
    QString x;
    QString y;
    QString fontName;
    QString fontSize;
    std::int32_t color = 0;
    int bold = 0;
    int italic = 0;

    bool operator==(const TextItem&) const = default;
};

// What the band column of the box shows: the band, the frequency in MHz (the band where
// the contact has none), or both.
enum class BandShown { Band, Frequency, Both };

// How the box prints its contacts. The defaults give the card the program always made.
struct BoxOptions {
    static constexpr int kMaxContactsPerCard = 6;

    // Contacts with one station printed on one card, each in a data row of its own (1 to 6).
    int contactsPerCard = 1;
    // Each row ends in "TNX" (their card came in) or "PSE".
    bool pseTnx = false;
    BandShown bandShown = BandShown::Band;
    // Call signs printed with "Ø" for the digit zero; names, files and data keep "0".
    bool slashedZero = false;
    // A QR code beside the box holding the contacts.
    bool qrCode = false;

    bool operator==(const BoxOptions&) const = default;
};

// One card design: background picture, four placed texts and the box scheme. A plain value:
// the run-time state of the program (project name, saved, SWL) lives with the editor's
// document, not here.
class QslDesign {
public:
    static constexpr int kMaxImageNameLength = 1000;

    QslDesign();

    const QString& imagePath() const { return m_imagePath; }
    const QString& imageName() const { return m_imageName; }
    // Sets ImagePath and ImageName together.
    void setImagePath(const QString& path);

    TextItem& item(ItemKind kind) { return m_items[static_cast<int>(kind)]; }
    const TextItem& item(ItemKind kind) const { return m_items[static_cast<int>(kind)]; }

    BoxScheme box() const { return m_box; }
    // There is one field, so setting a scheme clears the others.
    void setBox(BoxScheme scheme) { m_box = scheme; }

    const BoxOptions& boxOptions() const { return m_boxOptions; }
    // The number of contacts is kept within 1 to BoxOptions::kMaxContactsPerCard.
    void setBoxOptions(const BoxOptions& options);

    bool operator==(const QslDesign&) const = default;

private:
    QString m_imagePath;
    QString m_imageName;
    std::array<TextItem, 4> m_items;
    BoxScheme m_box = BoxScheme::None;
    BoxOptions m_boxOptions;
};

// The default text item of each kind, as the design starts.
TextItem DefaultTextItem(ItemKind kind);

// Puts the default design back: ImagePath, ImageName, the four texts and every style field,
// Y of Call and both positions of Nombres and Domicilio. X of Call, the position of Otro
// and the box scheme are left as they are.
void ResetDesign(QslDesign& design);

} // namespace zavazo
