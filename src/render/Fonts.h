#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QStringView>

namespace zavazo {

// fontconfig, when Qt starts it, also reads the description of every optional rule set the
// system ships (conf.avail), for tools that list them; Qt never asks for those, and reading
// them is a good part of a short run's font time. A program that has not yet asked Qt for any
// font calls this once, before its first drawing: the first project it draws, or the first of
// the program's own faces it registers, then starts fontconfig itself, with the system's
// configuration, folders and caches and without those descriptions. The fonts found and how
// they are drawn stay the same. A program that may already have used a font (the window)
// must not call it: fontconfig would be started twice, the second time without the faces
// registered the first.
void StartFontconfigWithFirstDrawing();
// Starts fontconfig as above when this program asked for it and it has not started yet; when
// it is starting on its own thread (below), waits for it.
void StartFontconfigIfAsked();
// The same start on a thread of its own, for a caller with files to read meanwhile (a
// project, a kept drawing). Nothing may use a font, nor ask fontconfig anything, before
// StartFontconfigIfAsked() has been called after it.
void StartFontconfigInBackground();
// A request most often only fills the box of a kept drawing, in one family. Qt lists every
// font fontconfig knows the first time a text is measured, about 6 µs a font: 7 ms on a
// desktop with a thousand fonts. Called before fontconfig starts, this lists only the fonts
// of `family` (every font when it has none); UseAllFonts() brings back the whole list.
void ListOnlyFamily(const QString& family);
// True while only that family is listed.
bool OneFamilyListed();
// Before the first text is measured or drawn, with `texts` all that will be: keeps the one
// family listed when it draws them exactly as with every font (each character is in each of
// its fonts, and of a script the family is taken for anyway: Latin, or common to all);
// otherwise lists every font. False when that is too late (see UseAllFonts).
bool FontsReadyFor(QStringView texts);
// Every font listed again, before a drawing that may use any font. False when a text has
// already been drawn with the one family: Qt keeps the list it made first, and only a new
// program sees the whole one.
bool UseAllFonts();
// What fontconfig's configuration is read from, as a digest: every file of it, its font
// folders, and the places a user's own configuration would be, which may not be there yet.
// A rule or a font folder changed gives another digest. Taken once, right after fontconfig's
// start (on the start's own thread when it has one): it describes the configuration this
// program draws with. Starts fontconfig, or waits for its start, like StartFontconfigIfAsked.
QByteArray FontconfigStamp();
// True once that digest is taken: FontconfigStamp() then neither starts nor waits for anything.
bool FontconfigStampReady();

// Registers all the fonts the designs rely on that do not live in fontconfig's folders
// ("Tahoma" and "Fixedsys" of Debian's fonts-wine), for a window whose font lists show them.
// Call after the application object exists; later calls do nothing. Drawing needs no call:
// ResolveFontFamily registers a face of these the first time it is named.
void RegisterProgramFonts();

// The family actually used for a face a design names. "Trebuchet MS", the face of the QSO
// box, has no free clone; it is drawn with Open Sans, a humanist sans that the set-up
// installs. A face of the program's own is registered here, once per application.
QString ResolveFontFamily(const QString& face);

// What the cards need to know about a font beyond what Qt measures and draws. Found once per
// family and style from the font files themselves, then remembered; safe on any thread.
struct FontTraits {
    // Bold requested, but the face Qt draws for it has regular strokes: Wine's Tahoma Bold has
    // bold advances and regular outlines, and a face without any bold (Fixedsys) is drawn
    // regular. The card then thickens the strokes itself. False for a real bold.
    bool thinBold = false;
    // The glyphs are outlines, not bitmaps of a few sizes (Fixedsys).
    bool scalable = true;
    // The text cell's ascent and descent in ems, as the designs were laid out: from the
    // font's Windows metrics. Zero when Qt's own metrics already are those; they differ for
    // fonts that ask for their typographic metrics (Tahoma), whose ascent leaves out the
    // internal leading at the top of the cell.
    double cellAscent = 0;
    double cellDescent = 0;
};
FontTraits TraitsOfFont(const QFont& font);
// The traits found so far in this process, as bytes for KnownFontTraitsFrom() of another
// process with the same fonts (a kept drawing carries them, so that a run that finds it
// draws no samples).
QByteArray KnownFontTraits();
// Adds traits saved by KnownFontTraits() that this process has not found yet; false, adding
// nothing, when `bytes` are not such traits.
bool KnownFontTraitsFrom(QByteArrayView bytes);

} // namespace zavazo
