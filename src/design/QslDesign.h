#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace zavazo {

enum class ItemKind { Call = 0, Nombres = 1, Domicilio = 2, Otro = 3 };
inline constexpr std::array<ItemKind, 4> kItemKinds = {ItemKind::Call, ItemKind::Nombres,
                                                       ItemKind::Domicilio, ItemKind::Otro};

enum class BoxScheme { None, Verde, Azul, Amarillo, Celeste, Rojo, Negro };

// The word a scheme is stored as ("" for None), and the scheme a stored word names.
QString boxSchemeWord(BoxScheme scheme);
// None unless `word` is exactly one of the six words.
BoxScheme boxSchemeFromWord(const QString& word);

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

enum class DesignChange { ImagePath, Box };

// The one current design: background picture, four texts and the box scheme, with the
// run-time state that belongs to it. Writes of ImagePath and Box are announced to a
// listener (the editor enables its controls, the renderer redraws); a copy of the design
// carries the data, never the listener.
class QslDesign {
public:
    static constexpr int kMaxImageNameLength = 1000;

    QslDesign();
    QslDesign(const QslDesign& other);
    QslDesign& operator=(const QslDesign& other);

    const QString& imagePath() const { return m_imagePath; }
    const QString& imageName() const { return m_imageName; }
    // Sets ImagePath and ImageName together, then tells the listener.
    void setImagePath(const QString& path);

    TextItem& item(ItemKind kind) { return m_items[static_cast<int>(kind)]; }
    const TextItem& item(ItemKind kind) const { return m_items[static_cast<int>(kind)]; }

    BoxScheme box() const { return m_box; }
    // Setting a scheme clears the others (there is only one field); tells the listener.
    void setBox(BoxScheme scheme);

    // Run-time state, not stored in the project file.
    QString projectName;
    bool saved = true;
    bool pendingNew = false;
    bool swlMode = false;

    using Listener = std::function<void(DesignChange)>;
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // The card fields (picture, texts, box), leaving out the run-time state.
    bool sameCard(const QslDesign& other) const;

private:
    void notify(DesignChange change) const;

    QString m_imagePath;
    QString m_imageName;
    std::array<TextItem, 4> m_items;
    BoxScheme m_box = BoxScheme::None;
    Listener m_listener;
};

// The default text item of each kind, as the design starts.
TextItem defaultTextItem(ItemKind kind);

// Puts the default design back: ImagePath, ImageName, the four texts and every style field,
// Y of Call and both positions of Nombres and Domicilio. X of Call, the position of Otro
// and the box scheme are left as they are.
void ResetDesign(QslDesign& design);

} // namespace zavazo
