/*
 * Builds and runs one item's group of controls: its text box, font and colour buttons, read-only
 * bold and italic boxes, size and font labels, and four arrow buttons. Every change goes to the
 * document (setItemText, moveItem, setItemFont, setItemColor), and refresh copies the document's
 * item back into the controls. m_refreshing marks the text changes that the frame makes itself, so
 * onTextChanged does not send them back as edits. The text box's own undo keys and menu entries
 * are replaced by the document's undo and redo.
 */
#include "editor/ItemFrame.h"

#include "design/Numbers.h"
#include "editor/CallSignFilter.h"
#include "editor/DesignDocument.h"
#include "editor/EditCommands.h"
#include "platform/Platform.h"
#include "render/CardSurface.h"

#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>

namespace zavazo {

namespace {

// The control names each frame has always had, so the frames can be told apart by name.
struct FrameNames {
    // The text box's object name. The remaining fields name the font button, the colour button,
    // the bold and italic boxes, the size and face labels, and the up, down, left and right arrow
    // buttons, in that order.
    const char* text;
    const char* font;
    const char* color;
    const char* bold;
    const char* italic;
    const char* size;
    const char* face;
    const char* up;
    const char* down;
    const char* left;
    const char* right;
};

const FrameNames& NamesOf(ItemKind item)
{
    static const FrameNames kNames[] = {
        { "Text1_0", "Command1", "ColorCall", "NegritaCall", "CursivaCall", "SizeCall",
            "FuenteCall", "Command25", "Command24", "Command23", "Command22" },
        { "Text1_1", "Command2", "ColorNombre", "NegritaNombre", "CursivaNombre", "SizeNombre",
            "FuenteNombre", "Command14", "Command15", "Command16", "Command17" },
        { "Text1_2", "Command4", "ColorDomi", "NegritaDomi", "CursivaDomi", "SizeDomi",
            "FuenteDomi", "Command21", "Command20", "Command19", "Command18" },
        { "Text1_3", "Command3", "ColorOtro", "NegritaOtro", "CursivaOtro", "SizeOtro",
            "FuenteOtro", "Command29", "Command28", "Command27", "Command26" },
    };
    // Rows are indexed by the item's enum value, so their order must follow ItemKind's.
    return kNames[static_cast<int>(item)];
}

// A large "A", the usual face of a font button.
QIcon FontIcon()
{
    // Drawn on a transparent 32-pixel square; the button shows it at 18 by 18.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    font.setFamily(QStringLiteral("serif"));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("A"));
    painter.end();
    return QIcon(pixmap);
}

template <typename Control>
Control* Named(Control* control, const char* name, const QString& accessibleName)
{
    // Returns the control itself, so creating, naming and storing it fit in one expression.
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

} // namespace

ItemFrame::ItemFrame(ItemKind item, DesignDocument& document, Platform& platform, QWidget* parent)
    : QGroupBox(ItemCaption(item), parent)
    , m_item(item)
    , m_document(document)
    , m_platform(platform)
{
    const FrameNames& names = NamesOf(item);
    setAccessibleName(title());

    m_text = Named(new QLineEdit(this), names.text, title());

    const QString fontTip = QStringLiteral("Fuente, Tamaño, Negrita y Cursiva");
    m_fontButton = Named(new QToolButton(this), names.font, fontTip);
    m_fontButton->setToolTip(fontTip);
    m_fontButton->setIcon(FontIcon());
    m_fontButton->setIconSize(QSize(18, 18));

    m_colorButton = Named(
        new QPushButton(QStringLiteral("Color"), this), names.color, QStringLiteral("Color"));
    m_colorButton->setToolTip(QStringLiteral("Color"));

    // They show the font; the font button is where it is changed.
    m_bold = Named(
        new QCheckBox(QStringLiteral("Negrita"), this), names.bold, QStringLiteral("Negrita"));
    m_italic = Named(
        new QCheckBox(QStringLiteral("Cursiva"), this), names.italic, QStringLiteral("Cursiva"));
    // They only mirror the font's style, so they never take a click.
    m_bold->setEnabled(false);
    m_italic->setEnabled(false);

    m_size = Named(new QLabel(this), names.size, QStringLiteral("Tamaño"));
    m_face = Named(new QLabel(this), names.face, QStringLiteral("Fuente"));
    m_size->setMinimumWidth(m_size->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    // Plain text, so a font name containing markup characters shows literally.
    m_face->setTextFormat(Qt::PlainText);
    m_size->setTextFormat(Qt::PlainText);

    struct Arrow {
        const char* name;
        const char* tip;
        Qt::ArrowType type;
        double dx;
        double dy;
        int row;
        int column;
    };
    // Each arrow shifts the item by kNudge in its direction; "up" is a negative dy, so y grows
    // downward on the card. Row and column lay the buttons out as a cross in a 3 by 3 grid.
    const Arrow arrows[] = {
        { names.up, "Subir", Qt::UpArrow, 0, -kNudge, 0, 1 },
        { names.down, "Bajar", Qt::DownArrow, 0, kNudge, 2, 1 },
        { names.left, "Izquierda", Qt::LeftArrow, -kNudge, 0, 1, 0 },
        { names.right, "Derecha", Qt::RightArrow, kNudge, 0, 1, 2 },
    };
    auto* arrowGrid = new QGridLayout;
    arrowGrid->setSpacing(0);
    for (const Arrow& arrow : arrows) {
        const QString tip = QString::fromUtf8(arrow.tip);
        auto* button = Named(new QToolButton(this), arrow.name, tip);
        button->setToolTip(tip);
        button->setArrowType(arrow.type);
        button->setAutoRaise(false);
        // Copied out so the lambda captures plain values rather than a reference into the local
        // array, which is gone once the constructor returns.
        const double dx = arrow.dx;
        const double dy = arrow.dy;
        connect(button, &QToolButton::clicked, this, [this, dx, dy] { nudge(dx, dy); });
        arrowGrid->addWidget(button, arrow.row, arrow.column);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(m_text, 0, 0, 1, 4);
    grid->addWidget(m_fontButton, 1, 0);
    grid->addWidget(m_colorButton, 1, 1);
    grid->addWidget(m_bold, 1, 2);
    grid->addWidget(m_italic, 1, 3);
    grid->addWidget(m_size, 2, 0);
    grid->addWidget(m_face, 2, 1, 1, 3);
    // The arrows sit to the right of everything else, spanning all three rows.
    grid->addLayout(arrowGrid, 0, 4, 3, 1);
    grid->setColumnStretch(3, 1);

    connect(m_text, &QLineEdit::textChanged, this, &ItemFrame::onTextChanged);
    m_text->installEventFilter(this);
    connect(m_fontButton, &QToolButton::clicked, this, &ItemFrame::chooseFont);
    connect(m_colorButton, &QPushButton::clicked, this, &ItemFrame::chooseColor);
    refresh();
}

void ItemFrame::refresh()
{
    const TextItem& shown = m_document.design().item(m_item);
    // m_refreshing is held only around setText, the one call here that emits textChanged.
    m_refreshing = true;
    // Setting the same text again would put the caret at the end while the user types.
    if (m_text->text() != shown.text)
        m_text->setText(shown.text);
    m_refreshing = false;

    // The size as the file keeps it, with the decimal comma a person reads ("10,5").
    m_size->setText(QString(shown.fontSize).replace(u'.', u','));
    m_face->setText(shown.fontName);
    // Only the value 1 counts as set.
    m_bold->setChecked(shown.bold == 1);
    m_italic->setChecked(shown.italic == 1);

    // A style sheet is re-applied at some cost, and refresh runs on every move of a drag.
    const QColor face = QColor::fromRgb(RgbFromColorRef(shown.color));
    // The faceColor property holds the colour last applied. The style sheet is kept when that
    // colour is unchanged and a style sheet has already been set.
    if (m_colorButton->property("faceColor").value<QColor>() == face
        && !m_colorButton->styleSheet().isEmpty())
        return;
    // White lettering on dark faces (lightness under 128) and black otherwise keeps the caption
    // readable.
    const QColor lettering = face.lightness() < 128 ? Qt::white : Qt::black;
    m_colorButton->setProperty("faceColor", face);
    m_colorButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; "
                                                "border: 1px solid gray; padding: 2px 8px; }")
                                     .arg(face.name(), lettering.name()));
}

bool ItemFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_text)
        return QGroupBox::eventFilter(watched, event);
    // A text box undoes its typing by itself, and the document would then record that as more
    // typing, losing "Rehacer". Its keys and its menu entries are the document's instead: the
    // window's shortcut takes the key where there is one, and this does where there is not.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo);
        if (!undo && !redo)
            break;
        // Ignoring the override and keeping it from the box lets a window shortcut for the key
        // fire. When no shortcut takes it, the key comes back as the KeyPress handled below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->ignore();
            return true;
        }
        if (undo)
            m_document.undo();
        else
            m_document.redo();
        return true;
    }
    case QEvent::ContextMenu: {
        // The box's usual menu is built, and only its undo and redo entries are swapped for the
        // document's actions.
        QMenu* menu = m_text->createStandardContextMenu();
        // The box's entries are known by their caption (newer Qt names them as well).
        const auto isEntry = [](const QAction* action, const char* caption, QStringView name) {
            return action->objectName() == name
                || action->text().section(u'\t', 0, 0)
                == QCoreApplication::translate("QLineEdit", caption);
        };
        // actions() returns a list by value, so removing entries from the menu inside the loop
        // does not disturb the iteration.
        for (QAction* action : menu->actions()) {
            QAction* ours = nullptr;
            if (isEntry(action, "&Undo", u"edit-undo"))
                ours = m_document.undoAction();
            else if (isEntry(action, "&Redo", u"edit-redo"))
                ours = m_document.redoAction();
            if (ours) {
                // Inserting before the old entry and then removing it keeps the document's action
                // in the same place in the menu.
                menu->insertAction(action, ours);
                menu->removeAction(action);
            }
        }
        // A new menu is built for every request and deleted once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}

void ItemFrame::onTextChanged(const QString& text)
{
    if (m_refreshing)
        return;
    QString accepted = text;
    if (m_item == ItemKind::Call) {
        // The filter is given the text the document holds now, the box's new text and the caret,
        // and returns the text to keep with a caret position for it.
        const FilteredEdit filtered = FilterCallSignEdit(
            m_document.design().item(m_item).text, text, m_text->cursorPosition());
        // When the filter changed the text, the box is corrected silently and its caret is put
        // where the filter says, so the correction is not recorded as another edit.
        if (filtered.text != text) {
            m_refreshing = true;
            m_text->setText(filtered.text);
            m_text->setCursorPosition(filtered.cursor);
            m_refreshing = false;
        }
        accepted = filtered.text;
    }
    // Other items take their text unchanged; the call sign takes its filtered text.
    m_document.setItemText(m_item, accepted);
}

void ItemFrame::nudge(double dx, double dy)
{
    // Positions are kept as text. Each axis that moves is read as a number, shifted and written
    // back, while the other axis keeps its text exactly.
    const TextItem& item = m_document.design().item(m_item);
    QString x = item.x;
    QString y = item.y;
    // A position like "1E300" has no next step; leave it rather than write "inf".
    if (dx != 0) {
        const double moved = ReadLeadingNumberWithExponent(x) + dx;
        if (!std::isfinite(moved))
            return;
        x = WriteDesignNumber(moved);
    }
    if (dy != 0) {
        const double moved = ReadLeadingNumberWithExponent(y) + dy;
        if (!std::isfinite(moved))
            return;
        y = WriteDesignNumber(moved);
    }
    // Both axes go to the document in one call, so a diagonal change would be one edit.
    m_document.moveItem(m_item, x, y);
}

void ItemFrame::chooseFont()
{
    const TextItem& item = m_document.design().item(m_item);
    // The dialog starts from the item's current font; its size is the number at the start of the
    // stored size text.
    const FontChoice initial { item.fontName, ReadLeadingNumber(item.fontSize), item.bold == 1,
        item.italic == 1 };
    const std::optional<FontChoice> chosen = m_platform.chooseFont(initial);
    if (!chosen)
        return;
    // The chosen size goes back as text and the styles as 1 or 0, the form that refresh reads.
    m_document.setItemFont(m_item, chosen->family, QString::number(chosen->pointSize),
        chosen->bold ? 1 : 0, chosen->italic ? 1 : 0);
}

void ItemFrame::chooseColor()
{
    const std::optional<std::int32_t> chosen
        = m_platform.chooseColor(m_document.design().item(m_item).color);
    // A cancelled dialog gives no value and leaves the design untouched.
    if (chosen)
        m_document.setItemColor(m_item, *chosen);
}

} // namespace zavazo
