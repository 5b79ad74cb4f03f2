/*
 * Implements the Platform interface with Qt widgets. Each request becomes a modal dialog owned by
 * m_owner, captioned with m_title where it has one, run with exec, and turned back into the
 * program's own answers, paths, fonts or colour references. Free helpers map the enums to
 * QMessageBox buttons and back, turn the program's "description|pattern" filters into Qt name
 * filters, and pick a folder to start in. Only openWithDesktop runs asynchronously: it starts
 * xdg-open and reports a quick failure later in a box that does not block. The busy pointer is one
 * override cursor, tracked by m_busy.
 */
#include "platform/QtPlatform.h"

#include "platform/AboutDialog.h"
#include "platform/AspectWarningDialog.h"
#include "platform/FitPictureDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdlib>

namespace zavazo {

QMessageBox::Icon IconFor(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons StandardButtonsFor(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::FitCancel:
        // Ok carries the caption "Ajustar".
        return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton StandardButtonFor(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Fit:
        return QMessageBox::Ok;
    }
    return QMessageBox::Ok;
}

// The wanted default is used only when the box carries that button. Otherwise Ok and FitCancel
// boxes fall back to Ok, and question boxes to Yes. Example: a YesNo box with default Cancel gets
// Yes, while Answer::Fit on a FitCancel box maps to Ok, the button captioned Ajustar.
QMessageBox::StandardButton DefaultButtonFor(const MessageBox& box)
{
    const QMessageBox::StandardButtons available = StandardButtonsFor(box.buttons);
    const QMessageBox::StandardButton wanted = StandardButtonFor(box.defaultButton);
    if (available.testFlag(wanted))
        return wanted;
    if (box.buttons == MessageButtons::Ok || box.buttons == MessageButtons::FitCancel)
        return QMessageBox::Ok;
    return QMessageBox::Yes;
}

// The button that Esc and the close box count as: No for a YesNo box, and Cancel for any box that
// has one.
QMessageBox::StandardButton EscapeButtonFor(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::YesNo:
        return QMessageBox::No;
    case MessageButtons::YesNoCancel:
    case MessageButtons::FitCancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Any button other than Ok, Yes or No, Cancel included, reads as Cancel. The Ok of a FitCancel box
// is turned into Answer::Fit by showMessage, not here.
Answer AnswerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// The box comes back unshown, so that showMessage can run it modally and openWithDesktop can open
// it without blocking. The captions are replaced only after setStandardButtons, because the
// buttons exist only from then on.
std::unique_ptr<QMessageBox> BuildMessageBox(
    const MessageBox& box, QWidget* parent, const QString& title)
{
    auto messageBox = std::make_unique<QMessageBox>(parent);
    messageBox->setWindowTitle(title);
    // Messages quote file names and log lines; none of them is markup.
    messageBox->setTextFormat(Qt::PlainText);
    messageBox->setText(box.text);
    messageBox->setIcon(IconFor(box.icon));
    messageBox->setStandardButtons(StandardButtonsFor(box.buttons));
    messageBox->setDefaultButton(DefaultButtonFor(box));
    messageBox->setEscapeButton(EscapeButtonFor(box.buttons));
    if (box.buttons == MessageButtons::FitCancel) {
        messageBox->button(QMessageBox::Ok)->setText(QStringLiteral("Ajustar"));
        messageBox->button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    }
    return messageBox;
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList filters;
    if (filter.trimmed().isEmpty())
        return filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A lone part (no "|" at all, or a description left without a pattern) is a pattern.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const bool paired = i + 1 < parts.size();
        QString description = parts[i].trimmed();
        const QString patternText = paired ? parts[i + 1] : parts[i];
        QStringList patterns;
        for (const QString& pattern : patternText.split(QLatin1Char(';'))) {
            if (!pattern.trimmed().isEmpty())
                patterns.append(pattern.trimmed());
        }
        if (patterns.isEmpty())
            continue;
        const QString joined = patterns.join(QLatin1Char(' '));
        if (description.isEmpty() || !paired)
            description = joined;
        filters.append(description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return filters;
}

// The Qt dialog is used instead of the native one, so that the options set below take effect.
std::unique_ptr<QFileDialog> BuildFileDialog(
    const FileDialogRequest& request, QFileDialog::AcceptMode mode, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(mode);
    // Whoever saves asks about an existing file in the program's own words.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.title.isEmpty())
        dialog->setWindowTitle(request.title);
    dialog->setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Windows matched "FONDO.JPG" under "*.jpg"; users keep files named either way.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);

    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);

    QString selected = request.proposedName;
    if (!request.initialFolder.isEmpty()) {
        QFileInfo start(request.initialFolder);
        // An initial folder that names a file supplies the proposed name when none was given, and
        // the file's folder becomes the start.
        if (start.isFile()) {
            if (selected.isEmpty())
                selected = start.fileName();
            start = QFileInfo(start.absolutePath());
        }
        // A folder since removed: start in the nearest one that is still there.
        QString folder = start.absoluteFilePath();
        // Climbs through parents until one exists. It stops at the root, whose absolutePath is
        // itself; if even that is missing, no directory is set.
        while (!QFileInfo(folder).isDir()) {
            const QString parentFolder = QFileInfo(folder).absolutePath();
            if (parentFolder == folder)
                break;
            folder = parentFolder;
        }
        if (QFileInfo(folder).isDir())
            dialog->setDirectory(folder);
    }
    if (!selected.isEmpty())
        dialog->selectFile(selected);
    return dialog;
}

// A result counts as accepted only when a file was selected. The name is cut after the last "/",
// since Qt gives paths with forward slashes. The index comes from matching the chosen filter
// against each filter, either whole or as its description followed by " (", and stays 0 when none
// matches.
FileDialogResult ResultOfFileDialog(const QFileDialog& dialog)
{
    FileDialogResult result;
    if (dialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.fullPath = dialog.selectedFiles().constFirst();
    result.fileName = result.fullPath.mid(result.fullPath.lastIndexOf(QLatin1Char('/')) + 1);
    // With the details hidden the dialog names the chosen type by its description alone.
    const QString chosen = dialog.selectedNameFilter();
    const QStringList filters = dialog.nameFilters();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == chosen || filters[i].startsWith(chosen + QStringLiteral(" ("))) {
            result.filterIndex = int(i);
            break;
        }
    }
    return result;
}

QFont QtFontFor(const FontChoice& choice)
{
    QFont font;
    if (!choice.family.isEmpty())
        font.setFamily(choice.family);
    if (choice.pointSize > 0)
        font.setPointSizeF(choice.pointSize);
    font.setBold(choice.bold);
    font.setItalic(choice.italic);
    return font;
}

QFont FontDialogStart(const FontChoice& choice)
{
    // The dialog finds its style by name and, where the family has no style of that name
    // (DejaVu calls its upright "Book"), opens on the first it lists, an oblique one: OK
    // would then turn the text italic. So the style is named: the family's own with the
    // same bold and italic, the plainest of those (nearest to 400 or 700, shortest name).
    QFont font = QtFontFor(choice);
    const int wantedWeight = choice.bold ? QFont::Bold : QFont::Normal;
    QString best;
    int bestScore = 0;
    for (const QString& style : QFontDatabase::styles(choice.family)) {
        const QFont candidate = QFontDatabase::font(choice.family, style, 12);
        if (candidate.bold() != choice.bold || candidate.italic() != choice.italic)
            continue;
        // Styles that differ in bold or italic were skipped above. The weight gap counts a hundred
        // times as much as the name's length. Example: with bold wanted, a style of weight 700
        // named "Bold" scores 0*100 + 4 = 4.
        const int score = std::abs(candidate.weight() - wantedWeight) * 100 + int(style.size());
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    if (!best.isEmpty())
        font.setStyleName(best);
    return font;
}

FontChoice FontChoiceFor(const QFont& font)
{
    return { font.family(), font.pointSizeF(), font.bold(), font.italic() };
}

// A reference keeps red in its low byte, green in the next and blue in the third; the top byte is
// ignored. Example: 0x000080FF gives red 255, green 128, blue 0, and ReferenceFromColor packs it
// back the same way.
QColor ColorFromReference(std::int32_t reference)
{
    const auto bits = static_cast<std::uint32_t>(reference);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

std::int32_t ReferenceFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return std::int32_t(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

QtPlatform::QtPlatform(QWidget* owner, const QString& title)
    : m_owner(owner)
    , m_title(title)
{
}

QtPlatform::~QtPlatform()
{
    // A busy pointer left on would outlive the platform that set it.
    if (m_busy && QCoreApplication::instance())
        QApplication::restoreOverrideCursor();
}

// When clickedButton gives nothing, the escape button's answer is used. On a FitCancel box the Ok
// button carries "Ajustar", so an Ok is reported as Answer::Fit.
Answer QtPlatform::showMessage(const MessageBox& box)
{
    const auto messageBox = BuildMessageBox(box, m_owner, m_title);
    messageBox->exec();
    QAbstractButton* clicked = messageBox->clickedButton();
    const Answer answer
        = AnswerFor(clicked ? messageBox->standardButton(clicked) : EscapeButtonFor(box.buttons));
    return box.buttons == MessageButtons::FitCancel && answer == Answer::Ok ? Answer::Fit : answer;
}

FileDialogResult QtPlatform::runFileDialog(
    const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    const auto dialog = BuildFileDialog(request, mode, m_owner);
    // A rejected dialog gives the default result: accepted false and an empty path.
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return ResultOfFileDialog(*dialog);
}

FileDialogResult QtPlatform::openFile(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

FileDialogResult QtPlatform::saveFile(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<FontChoice> QtPlatform::chooseFont(const FontChoice& initial)
{
    // The dialog opens on the style FontDialogStart picked, so an unchanged OK keeps the same bold
    // and italic.
    QFontDialog dialog(FontDialogStart(initial), m_owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FontChoiceFor(dialog.selectedFont());
}

std::optional<std::int32_t> QtPlatform::chooseColor(std::int32_t initial)
{
    QColorDialog dialog(ColorFromReference(initial), m_owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ReferenceFromColor(dialog.selectedColor());
}

QString DesktopOpenFailure(const QString& path, bool openerFound)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!openerFound) {
        return QStringLiteral("No se puede abrir %1: falta el programa xdg-open, con el que el "
                              "escritorio elige qué programa abre cada archivo.\r\n"
                              "Instale el paquete xdg-utils (sudo apt install xdg-utils).")
            .arg(shown);
    }
    return QStringLiteral("El escritorio no pudo abrir %1: no tiene un programa para ese tipo "
                          "de archivo.")
        .arg(shown);
}

void QtPlatform::openWithDesktop(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open the error is shown at once in a modal box, and nothing is started.
    if (opener.isEmpty()) {
        error(DesktopOpenFailure(path, false));
        return;
    }
    // xdg-open tells at once when the desktop has no program for the file; it may also stay
    // until the program it started is closed. It is never waited for, nor ended with this
    // program (the process object is nobody's child), and its output goes nowhere, so that a
    // viewer that writes much never blocks on a pipe nobody reads.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    const QPointer<QWidget> owner = m_owner;
    const QString title = m_title;
    // Copies the owner, title and path, because the process outlives this call. It opens a box
    // that is not modal and deletes itself on close. QPointer leaves the box without a parent if
    // the owner was destroyed meanwhile.
    const auto tell = [owner, title, path] {
        auto box = BuildMessageBox(
            { DesktopOpenFailure(path, true), MessageIcon::Critical }, owner.data(), title);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box.release()->open();
    };
    QObject::connect(process, &QProcess::finished, process,
        [process, started, tell](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            // A viewer that ends with an error long after it opened the file has said its own.
            if ((status != QProcess::NormalExit || code != 0)
                && started.elapsed() < kQuickOpenFailureMs)
                tell();
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
            // Only a failure to start is handled here. The process is deleted in this handler too,
            // because Qt emits no finished for a process that never started. Other errors are left
            // to the finished handler.
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            tell();
        });
    process->start(opener, { path });
}

Answer QtPlatform::showAspectWarning(const QString& message, bool offerFit)
{
    AspectWarningDialog dialog(message, offerFit, m_owner);
    // With a fit offered, accepting means Ajustar; otherwise it means Aceptar. A rejection, by
    // Cancelar, Esc or the close box, reads as Cancel, or as Ok when only Aceptar was there.
    if (dialog.exec() != QDialog::Accepted)
        return offerFit ? Answer::Cancel : Answer::Ok;
    return offerFit ? Answer::Fit : Answer::Ok;
}

std::optional<QRect> QtPlatform::chooseFitFrame(const QImage& picture, const QRect& frame)
{
    FitPictureDialog dialog(picture, frame, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.frame();
}

void QtPlatform::showAbout(const AboutBox& about)
{
    AboutDialog dialog(about, m_owner);
    dialog.exec();
}

void QtPlatform::setBusyPointer(bool busy)
{
    // Override cursors stack, so without this check two calls with true would need two restores.
    // With it, each true is matched by exactly one restore.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtPlatform::processPendingEvents()
{
    // Handles the events already queued and then returns, so the window can repaint during long
    // work.
    QCoreApplication::processEvents();
}

} // namespace zavazo
