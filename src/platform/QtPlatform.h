#pragma once

#include "platform/Platform.h"

#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace zavazo {

inline const QString kProgramTitle = QStringLiteral("ZA VAZo");

// How the program's message boxes map onto Qt's. Pure, so they can be checked without a box.
QMessageBox::Icon IconFor(MessageIcon icon);
QMessageBox::StandardButtons StandardButtonsFor(MessageButtons buttons);
QMessageBox::StandardButton StandardButtonFor(Answer answer);
// The button Enter presses: the box's default when the box has it, else its first button.
QMessageBox::StandardButton DefaultButtonFor(const MessageBox& box);
// The button Esc (and the close box) stands for: No for Yes/No, Cancel for Yes/No/Cancel.
QMessageBox::StandardButton EscapeButtonFor(MessageButtons buttons);
// Anything but Ok, Yes and No counts as Cancel.
Answer AnswerFor(QMessageBox::StandardButton button);

// A message box ready to exec(), captioned with `title`.
std::unique_ptr<QMessageBox> BuildMessageBox(
    const MessageBox& box, QWidget* parent, const QString& title = kProgramTitle);

// The program's "description|pattern" filters as Qt name filters, one per pair
// ("a|*.a|b|*.b" gives two). Each reads "description (patterns)"; the dialog hides the
// bracketed part, so the user sees the description as the program wrote it. An empty
// filter gives none (every file shows).
QStringList QtNameFilters(const QString& filter);

// Why the desktop could not open `path`: the missing xdg-open (and the package that has it)
// when `openerFound` is false, since that is the usual cause and one the user can mend.
QString DesktopOpenFailure(const QString& path, bool openerFound);
// xdg-open failing within this long failed to open the file; later, the viewer it started ended.
inline constexpr qint64 kQuickOpenFailureMs = 15000;

// A non-native file dialog (Spanish and alike on every desktop) for `request`. When
// `initialFolder` names an existing file the dialog starts in its folder with that file
// selected, unless a proposed name is given. Name filters match regardless of case.
std::unique_ptr<QFileDialog> BuildFileDialog(
    const FileDialogRequest& request, QFileDialog::AcceptMode mode, QWidget* parent);
// What a file dialog the user accepted holds: the first file chosen and which of its file
// types was left selected.
FileDialogResult ResultOfFileDialog(const QFileDialog& dialog);

QFont QtFontFor(const FontChoice& choice);
// The font the font dialog opens on: `choice` in the family's own style of its bold and italic.
QFont FontDialogStart(const FontChoice& choice);
FontChoice FontChoiceFor(const QFont& font);

// Colours as the design keeps them, 0x00BBGGRR (red in the low byte). The top byte is
// ignored.
QColor ColorFromReference(std::int32_t reference);
std::int32_t ReferenceFromColor(const QColor& color);

// The Platform of the windowed program: Qt Widgets dialogs over `owner`.
class QtPlatform : public Platform {
public:
    explicit QtPlatform(QWidget* owner = nullptr, const QString& title = kProgramTitle);
    ~QtPlatform() override;

    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }
    const QString& title() const { return m_title; }
    bool isBusy() const { return m_busy; }

    Answer showMessage(const MessageBox& box) override;
    FileDialogResult openFile(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<std::int32_t> chooseColor(std::int32_t initial) override;
    void openWithDesktop(const QString& path) override;
    Answer showAspectWarning(const QString& message, bool offerFit) override;
    std::optional<QRect> chooseFitFrame(const QImage& picture, const QRect& frame) override;
    void showAbout(const AboutBox& about) override;
    void setBusyPointer(bool busy) override;
    void processPendingEvents() override;

private:
    FileDialogResult runFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode);

    QPointer<QWidget> m_owner;
    QString m_title;
    bool m_busy = false;
};

} // namespace zavazo
