#include "design/QslDesign.h"

#include "app/ProgramFolder.h"

namespace zavazo {

namespace {

struct SchemeWord {
    BoxScheme scheme;
    const char16_t* word;
};

constexpr std::array<SchemeWord, 6> kSchemeWords = {{
    {BoxScheme::Verde, u"Verde"},
    {BoxScheme::Azul, u"Azul"},
    {BoxScheme::Amarillo, u"Amarillo"},
    {BoxScheme::Celeste, u"Celeste"},
    {BoxScheme::Rojo, u"Rojo"},
    {BoxScheme::Negro, u"Negro"},
}};

} // namespace

QString boxSchemeWord(BoxScheme scheme)
{
    for (const auto& entry : kSchemeWords) {
        if (entry.scheme == scheme)
            return QString::fromUtf16(entry.word);
    }
    return {};
}

BoxScheme boxSchemeFromWord(const QString& word)
{
    for (const auto& entry : kSchemeWords) {
        if (word == QStringView(entry.word))
            return entry.scheme;
    }
    return BoxScheme::None;
}

TextItem defaultTextItem(ItemKind kind)
{
    const QString tahoma = QStringLiteral("Tahoma");
    switch (kind) {
    case ItemKind::Call:
        return {{}, QStringLiteral("0"), QStringLiteral("-700"), tahoma, QStringLiteral("150"), 255, 1, 0};
    case ItemKind::Nombres:
        return {{}, QStringLiteral("2000"), QStringLiteral("2500"), tahoma, QStringLiteral("50"), 14737632, 1, 0};
    case ItemKind::Domicilio:
        return {{}, QStringLiteral("3000"), QStringLiteral("3500"), tahoma, QStringLiteral("30"), 14737632, 1, 0};
    case ItemKind::Otro:
        return {{}, QStringLiteral("0"), QStringLiteral("0"), tahoma, QStringLiteral("50"), 65280, 1, 0};
    }
    return {};
}

QslDesign::QslDesign()
{
    for (ItemKind kind : kItemKinds)
        item(kind) = defaultTextItem(kind);
}

QslDesign::QslDesign(const QslDesign& other)
    : projectName(other.projectName), saved(other.saved), pendingNew(other.pendingNew),
      swlMode(other.swlMode), m_imagePath(other.m_imagePath), m_imageName(other.m_imageName),
      m_items(other.m_items), m_box(other.m_box)
{
}

QslDesign& QslDesign::operator=(const QslDesign& other)
{
    projectName = other.projectName;
    saved = other.saved;
    pendingNew = other.pendingNew;
    swlMode = other.swlMode;
    m_imagePath = other.m_imagePath;
    m_imageName = other.m_imageName;
    m_items = other.m_items;
    m_box = other.m_box;
    return *this;
}

void QslDesign::setImagePath(const QString& path)
{
    m_imagePath = path;
    m_imageName = fileNamePart(path).left(kMaxImageNameLength);
    notify(DesignChange::ImagePath);
}

void QslDesign::setBox(BoxScheme scheme)
{
    m_box = scheme;
    notify(DesignChange::Box);
}

bool QslDesign::sameCard(const QslDesign& other) const
{
    return m_imagePath == other.m_imagePath && m_imageName == other.m_imageName
        && m_items == other.m_items && m_box == other.m_box;
}

void QslDesign::notify(DesignChange change) const
{
    if (m_listener)
        m_listener(change);
}

void ResetDesign(QslDesign& design)
{
    design.setImagePath(QString());
    for (ItemKind kind : kItemKinds) {
        const TextItem defaults = defaultTextItem(kind);
        TextItem& item = design.item(kind);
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
