#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zavazo {

enum class MessageIcon { None, Information, Question, Exclamation, Critical };
// FitCancel is the way out of a picture check: "Ajustar" (Answer::Fit) or "Cancelar".
enum class MessageButtons { Ok, YesNo, YesNoCancel, FitCancel };
enum class Answer { Ok, Yes, No, Cancel, Fit };

// One message box: what the user reads, which icon and buttons it carries, and which
// button Enter presses. `defaultButton` is ignored for Ok boxes.
struct MessageBox {
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    Answer defaultButton = Answer::Ok;
};

// A file dialog as the program asks for it. The filter uses the "description|pattern"
// form the program has always used ("ADIF adi|*adi"), several patterns separated by ";".
struct FileDialogRequest {
    QString initialFolder;
    QString proposedName;
    QString filter;
    // The dialog's caption; empty leaves the platform's own. Initialised so that requests
    // written without it stay complete.
    QString title = {};
};

// What came back from a file dialog. Cancel is its own outcome, never an empty path.
struct FileDialogResult {
    bool accepted = false;
    QString fullPath;
    QString fileName;
    // Which of the request's file types the user left chosen, from 0.
    int filterIndex = 0;
};

struct FontChoice {
    QString family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
};

// The about box, built afresh each time it is shown.
struct AboutBox {
    QString caption; // "Acerca de " + title
    QString title; // "ZA VAZo"
    QString version; // "Versión 1.0.9"
    QString description; // what the program is, an empty line, the credits
};

// Every interaction with the user goes through this interface, so that the core runs
// headless and tests can answer questions and read what was shown.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Answer showMessage(const MessageBox& box) = 0;
    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
    // Colours are references 0x00BBGGRR, as the design keeps them.
    virtual std::optional<std::int32_t> chooseColor(std::int32_t initial) = 0;
    // The desktop's "open" action for a document or folder; returns without waiting.
    virtual void openWithDesktop(const QString& path) = 0;
    // The modal warning window captioned "Aviso Relación Ancho/Alto": a sketch of a landscape
    // card with its sides labelled "ancho" and "alto", and `message`. With `offerFit` it has
    // the buttons "Ajustar" (Answer::Fit, the default) and "Cancelar" (also Esc and the close
    // box, Answer::Cancel); without it only "Aceptar" (Answer::Ok).
    virtual Answer showAspectWarning(const QString& message, bool offerFit) = 0;
    // The fit window: `picture` with `frame` (in its pixels) drawn over it, a frame the user
    // moves (not resizes) with the mouse or the arrow keys. Where the user left the frame
    // when "Ajustar" was pressed, or nothing for "Cancelar" and Esc.
    virtual std::optional<QRect> chooseFitFrame(const QImage& picture, const QRect& frame) = 0;
    virtual void showAbout(const AboutBox& about) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void processPendingEvents() = 0;

    // Shorthands for the boxes the program shows most.
    Answer inform(const QString& text) { return showMessage({ text, MessageIcon::Information }); }
    Answer warn(const QString& text) { return showMessage({ text, MessageIcon::Exclamation }); }
    Answer error(const QString& text) { return showMessage({ text, MessageIcon::Critical }); }
    Answer ask(const QString& text, MessageButtons buttons = MessageButtons::YesNo,
        Answer defaultButton = Answer::No)
    {
        return showMessage({ text, MessageIcon::Question, buttons, defaultButton });
    }
};

} // namespace zavazo
