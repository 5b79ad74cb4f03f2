/*
 * Command-line program that turns an ADIF or Cabrillo log into QSL cards with a project, or lists
 * the log, mails cards already made, or writes the demo project. Parse turns the arguments into
 * Options and checks that they fit together; main then reads the log, optionally keeps only the
 * pending contacts, and takes the list, email-only or card-making path. Card making loads the
 * project, checks that the log belongs to its call, applies the box overrides and runs RunBatch or
 * RunBatchToPdf, then prints failures and a report and may mail the cards. Exit statuses are the
 * three that kUsage describes.
 */
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <unistd.h>

#include "app/CommandOptions.h"
#include "app/DemoFolder.h"
#include "app/Headless.h"
#include "app/MailCommand.h"
#include "app/Startup.h"
#include "design/ProjectFile.h"
#include "files/AtomicSave.h"
#include "files/ProgramFolder.h"
#include "files/TextFile.h"
#include "platform/ConsolePlatform.h"
#include "qso/AdifReader.h"
#include "qso/BatchEngine.h"
#include "qso/CabrilloReader.h"
#include "qso/LogFile.h"
#include "qso/PrintCards.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"

namespace {

// kExitUsage is returned only for arguments that are invalid or do not fit together; kExitFailed
// for any run that stopped, found nothing to draw from, or lost a card, the mail or the PDF.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Printed after every argument error, and by --help, where kMailUsage follows it with the mail
// options.
const char* const kUsage = R"(Uso:
  zavazo-batch --list (--adif ARCHIVO | --cabrillo ARCHIVO)
  zavazo-batch --project PROYECTO (--adif ARCHIVO | --cabrillo ARCHIVO)
               [--out CARPETA] [--jobs N] [--swl] [--yes] [--email] [--pending]
               [--per-card N] [--pse-tnx] [--freq band|freq|both] [--slashed-zero] [--qr]
               [--pdf ARCHIVO [--sheet card|a4|letter] [--bleed] [--pdf-only]]
  zavazo-batch --email-only [--project PROYECTO] (--adif ARCHIVO | --cabrillo ARCHIVO)
               [--out CARPETA]
  zavazo-batch --demo

  --list        muestra cada QSO del log como la lista de la ventana, uno por línea;
                nunca modifica el log
  --project     proyecto de "MisQSLs" (nombre de archivo) o ruta a un archivo .QSL
  --adif        log ADIF; --cabrillo: log Cabrillo
  --out         carpeta de salida (por defecto "Salida" de la carpeta del programa)
  --jobs        QSLs hechas a la vez (por defecto, los núcleos de la máquina)
  --swl         tarjeta de SWL ("CONFIRMO SWL CON")
  --yes         responde Sí a las preguntas (por defecto se responde No)
  --pending     solo los QSOs cuya QSL aún se debe (QSL_SENT distinto de Y; solo ADIF)
  --per-card    QSOs con la misma estación en una QSL, de 1 a 6 (por defecto, el proyecto)
  --pse-tnx     cada QSO termina en TNX (QSL_RCVD Y) o PSE
  --freq        band: la banda; freq: la frecuencia en MHz; both: las dos
  --slashed-zero  Ø por el cero en los indicativos de la QSL (nombres y datos siguen con 0)
  --qr          un código QR junto a la caja con los QSOs de la QSL
                (estas cinco cambian el proyecto solo para esta vez)
  --pdf         además, un PDF para imprimir con las QSLs en el orden del log
  --sheet       card: una QSL por página de 140 × 90 mm (por defecto); a4 o letter:
                tantas QSLs como caben en la hoja, con marcas de corte
  --bleed       con --sheet card: 3 mm de sangrado y marcas de corte fuera de él
  --pdf-only    solo el PDF, sin dejar las QSLs en la carpeta de salida
  --demo        crea el proyecto de ejemplo EJEMPLO.QSL (N0CALL) y su fondo
  --help        esta ayuda
  --version     la versión del programa

Salida: 0 si se escribieron todas las QSLs (y el PDF, con --pdf); 1 si una comprobación
lo detuvo, el log no tiene QSOs o alguna QSL o el PDF falló; 2 si los argumentos no son
válidos.
)";

// Filled only by Parse: an empty string means the option was not given, and jobs 0 means no
// --jobs, which main turns into the core count.
struct Options {
    bool list = false;
    bool demo = false;
    bool help = false;
    bool version = false;
    bool swl = false;
    bool yes = false;
    QString project;
    QString adif;
    QString cabrillo;
    QString out;
    int jobs = 0;
    QString pdf;
    zavazo::PdfLayout layout;
    // Records that --sheet appeared at all, since layout.sheet alone cannot tell a given sheet
    // from the default; Parse needs it to refuse --sheet without --pdf.
    bool sheetGiven = false;
    bool pdfOnly = false;
    zavazo::MailCommandOptions mail;
    bool pending = false;
    // Box options that override the project's for this run.
    std::optional<int> perCard;
    // The flags below can only switch an option on, because main ORs them with the project's; the
    // optionals above replace the project's value only when set.
    bool pseTnx = false;
    std::optional<zavazo::BandShown> bandShown;
    bool slashedZero = false;
    bool qrCode = false;
};

// Prints the message, a blank line and kUsage to standard error, and returns kExitUsage for main
// to pass on.
int UsageError(const QString& message)
{
    std::fprintf(stderr, "zavazo-batch: %s\n\n%s", message.toUtf8().constData(), kUsage);
    return kExitUsage;
}

// Returns nullopt with *error set at the first bad argument. Arguments are read left to right from
// index 1, past the program name, and a repeated option overwrites the value it had.
std::optional<Options> Parse(const QStringList& args, QString* error)
{
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The lambda captures i by reference and passes it on, so whatever TakeOptionValue does to
        // the index carries into the loop.
        const auto value
            = [&](QString& into) { return zavazo::TakeOptionValue(args, i, into, error); };
        if (arg == u"--list") {
            options.list = true;
        } else if (arg == u"--demo") {
            options.demo = true;
        } else if (arg == u"--help" || arg == u"-h") {
            options.help = true;
        } else if (arg == u"--version") {
            options.version = true;
        } else if (arg == u"--swl") {
            options.swl = true;
        } else if (arg == u"--yes") {
            options.yes = true;
        } else if (arg == u"--project") {
            if (!value(options.project))
                return std::nullopt;
        } else if (arg == u"--adif") {
            if (!value(options.adif))
                return std::nullopt;
        } else if (arg == u"--cabrillo") {
            if (!value(options.cabrillo))
                return std::nullopt;
        } else if (arg == u"--out") {
            if (!value(options.out))
                return std::nullopt;
        } else if (arg == u"--pdf") {
            if (!value(options.pdf))
                return std::nullopt;
        } else if (arg == u"--sheet") {
            QString text;
            if (!value(text))
                return std::nullopt;
            // An unknown sheet name gives no value and becomes a usage error.
            const auto sheet = zavazo::PdfSheetFromName(text);
            if (!sheet) {
                *error = QStringLiteral("--sheet espera card, a4 o letter");
                return std::nullopt;
            }
            options.layout.sheet = *sheet;
            options.sheetGiven = true;
        } else if (arg == u"--bleed") {
            options.layout.bleed = true;
        } else if (arg == u"--pdf-only") {
            options.pdfOnly = true;
        } else if (arg == u"--pending") {
            options.pending = true;
        } else if (arg == u"--pse-tnx") {
            options.pseTnx = true;
        } else if (arg == u"--slashed-zero") {
            options.slashedZero = true;
        } else if (arg == u"--qr") {
            options.qrCode = true;
        } else if (arg == u"--per-card") {
            QString text;
            if (!value(text))
                return std::nullopt;
            bool ok = false;
            const int count = text.toInt(&ok);
            // toInt fails on text such as "2x", and 0 or anything above kMaxContactsPerCard is
            // refused as well.
            if (!ok || count < 1 || count > zavazo::BoxOptions::kMaxContactsPerCard) {
                *error = QStringLiteral("--per-card espera un número del 1 al 6");
                return std::nullopt;
            }
            options.perCard = count;
        } else if (arg == u"--freq") {
            QString text;
            if (!value(text))
                return std::nullopt;
            if (text == u"band") {
                options.bandShown = zavazo::BandShown::Band;
            } else if (text == u"freq") {
                options.bandShown = zavazo::BandShown::Frequency;
            } else if (text == u"both") {
                options.bandShown = zavazo::BandShown::Both;
            } else {
                *error = QStringLiteral("--freq espera band, freq o both");
                return std::nullopt;
            }
        } else if (arg == u"--jobs") {
            QString text;
            if (!value(text))
                return std::nullopt;
            bool ok = false;
            options.jobs = text.toInt(&ok);
            // No upper bound here: main caps the count at four times the cores.
            if (!ok || options.jobs < 1) {
                *error = QStringLiteral("--jobs espera un número mayor que 0");
                return std::nullopt;
            }
        } else if (const auto taken = zavazo::TakeMailOption(args, i, options.mail, error);
                   taken != zavazo::OptionTaken::No) {
            if (taken == zavazo::OptionTaken::Error)
                return std::nullopt;
        } else {
            *error = QStringLiteral("argumento desconocido: %1").arg(arg);
            return std::nullopt;
        }
    }
    // Help, version and demo skip every later check, so --demo with no log is accepted.
    if (options.help || options.version || options.demo)
        return options;
    // Exactly one log is required: neither gives the first message, both give the second.
    if (options.adif.isEmpty() == options.cabrillo.isEmpty()) {
        *error = options.adif.isEmpty()
            ? QStringLiteral("indique un log: --adif ARCHIVO o --cabrillo ARCHIVO")
            : QStringLiteral("indique un solo log: --adif o --cabrillo, no los dos");
        return std::nullopt;
    }
    if (options.mail.email && options.mail.emailOnly) {
        *error = QStringLiteral("indique --email o --email-only, no los dos");
        return std::nullopt;
    }
    // --email-only without --list needs no --project (it may take one to learn the contacts per
    // card), so none of the checks below apply to it.
    if (options.mail.emailOnly && !options.list)
        return options;
    // Exactly one of --list and --project: both or neither is refused.
    if (options.list == !options.project.isEmpty()) {
        *error = QStringLiteral("indique --list o --project");
        return std::nullopt;
    }
    if (options.pdf.isEmpty() && (options.sheetGiven || options.layout.bleed || options.pdfOnly)) {
        *error = QStringLiteral("--sheet, --bleed y --pdf-only van con --pdf");
        return std::nullopt;
    }
    if (!options.pdf.isEmpty() && options.list) {
        *error = QStringLiteral("--pdf va con --project, no con --list");
        return std::nullopt;
    }
    if (options.mail.email && options.pdfOnly) {
        *error = QStringLiteral("--email envía las QSLs hechas: no va con --pdf-only");
        return std::nullopt;
    }
    if (options.layout.bleed && options.layout.sheet != zavazo::PdfSheet::Card) {
        *error = QStringLiteral("--bleed es solo para --sheet card");
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    zavazo::PrepareHeadlessRun();
    QGuiApplication app(argc, argv);
    QString error;
    const auto parsed = Parse(QGuiApplication::arguments(), &error);
    if (!parsed)
        return UsageError(error);
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(zavazo::kMailUsage, stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("zavazo-batch (ZA VAZo) %s\n", ZAVAZO_VERSION);
        return kExitOk;
    }

    const zavazo::ProgramFolder folder = zavazo::ProgramFolder::locate();
    // --demo runs before any log is read, and on success prints the root of the folder it wrote
    // into.
    if (options.demo) {
        if (!zavazo::MakeDemoFolder(folder, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return kExitFailed;
        }
        std::printf("%s\n", folder.root().toUtf8().constData());
        return kExitOk;
    }

    const zavazo::LogKind kind
        = options.adif.isEmpty() ? zavazo::LogKind::Cabrillo : zavazo::LogKind::Adif;
    const zavazo::LogFileRead log = zavazo::ReadLogFile(
        kind, kind == zavazo::LogKind::Adif ? options.adif : options.cabrillo);
    if (!log.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", log.error.toUtf8().constData());
        return kExitFailed;
    }
    // Checked after the log is read, so a missing or unreadable Cabrillo file reports its own
    // error first; this mistake exits as a usage error.
    if (options.pending && kind == zavazo::LogKind::Cabrillo) {
        std::fprintf(stderr, "%s\n",
            QStringLiteral(
                "Un log Cabrillo no tiene QSL_SENT: --pending sirve solo con un log ADIF")
                .toUtf8()
                .constData());
        return kExitUsage;
    }
    // The contacts still owed a card; the others are left out as if not selected.
    zavazo::LogEntries pendingEntries;
    if (options.pending) {
        for (const zavazo::LogEntry& entry : log.entries) {
            if (zavazo::CardPending(entry))
                pendingEntries.push_back(entry);
        }
    }
    // Everything below works on this list except the empty-log test, which looks at all of the
    // log's entries.
    const zavazo::LogEntries& entries = options.pending ? pendingEntries : log.entries;
    if (options.list) {
        // Standard output keeps only the list, so that a script can read it line for line.
        std::fprintf(stderr, "%s\n", log.summary.toUtf8().constData());
        for (const auto& entry : entries)
            std::printf("%s\n", entry.displayLine().toUtf8().constData());
        return kExitOk;
    }

    // The settings and password are read only to check them and are dropped here; MailLogCards
    // gets the options again later.
    if (options.mail.email || options.mail.emailOnly) {
        // A server that cannot be used is told before any card is made.
        zavazo::MailSettings settings;
        QString password;
        if (!zavazo::MailSettingsForCommand(folder, options.mail, &settings, &password, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return kExitFailed;
        }
    }
    if (options.mail.emailOnly) {
        // This path draws nothing, so it neither registers the program's fonts nor starts
        // fontconfig, as the card path does.
        zavazo::StartUp(folder);
        const QString cards = options.out.isEmpty() ? folder.outputFolder() : options.out;
        // The cards were made with the project's contacts per card, or --per-card's: the
        // contacts are grouped the same way to find them.
        int perCard = options.perCard.value_or(1);
        // With neither --per-card nor --project the cards are looked for one contact each.
        if (!options.perCard && !options.project.isEmpty()) {
            const QString project = zavazo::CommandProjectPath(folder, options.project);
            if (project.isEmpty()) {
                std::fprintf(stderr, "%s\n",
                    zavazo::ProjectNotFoundMessage(folder, options.project).toUtf8().constData());
                return kExitFailed;
            }
            zavazo::ConsolePlatform platform;
            zavazo::QslDesign design;
            // Only an unreadable file stops here; any other result still gives the design whose
            // contactsPerCard is used.
            if (zavazo::ReadProjectFile(design, project, folder, platform, {}, &error)
                == zavazo::LoadResult::Unreadable) {
                std::fprintf(stderr, "%s\n", error.toUtf8().constData());
                return kExitFailed;
            }
            perCard = design.boxOptions().contactsPerCard;
        }
        return zavazo::MailLogCards(
            folder, options.mail, entries, kind, cards, log.stationCall, perCard);
    }

    // Fonts are set up only on this path, after the list and mail paths have returned.
    zavazo::StartFontconfigWithFirstDrawing();
    zavazo::RegisterProgramFonts();
    zavazo::StartUp(folder);
    zavazo::ConsolePlatform platform;
    // With --yes the platform answers Yes to its questions; otherwise No, as kUsage says.
    platform.setAnswerYes(options.yes);

    const QString project = zavazo::CommandProjectPath(folder, options.project);
    if (project.isEmpty()) {
        std::fprintf(stderr, "%s\n",
            zavazo::ProjectNotFoundMessage(folder, options.project).toUtf8().constData());
        return kExitFailed;
    }
    zavazo::DesignRenderer renderer;
    zavazo::QslDesign design;
    const zavazo::LoadResult loaded
        = zavazo::LoadProject(design, project, folder, platform, {}, &error);
    // Unlike the email-only path, anything but Loaded stops the run; an empty error means the
    // cause was already told or there is nothing more to print.
    if (loaded != zavazo::LoadResult::Loaded) {
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return kExitFailed;
    }

    const QString designCall = design.item(zavazo::ItemKind::Call).text;
    // The log's station call must fit the project's Call item; a mismatch warns and fails before
    // any card is made.
    if (!zavazo::LogBelongsToDesign(log.stationCall, designCall)) {
        platform.warn(zavazo::OwnershipWarning(log.stationCall, designCall));
        return kExitFailed;
    }
    std::fprintf(
        stderr, "%s\n%s\n", log.caption.toUtf8().constData(), log.summary.toUtf8().constData());
    // Tested on all entries: an empty log fails and may hint at the other format, while a log
    // whose contacts were all sent reaches the next test and ends with 0.
    if (log.entries.empty()) {
        QString message = QStringLiteral("El log no tiene ningún QSO: no hay QSLs que hacer.");
        if (zavazo::LooksLikeOtherKind(
                kind, kind == zavazo::LogKind::Adif ? options.adif : options.cabrillo))
            message += kind == zavazo::LogKind::Adif
                ? QStringLiteral(" Parece un log Cabrillo: léalo con --cabrillo.")
                : QStringLiteral(" Parece un log ADIF: léalo con --adif.");
        platform.warn(message);
        return kExitFailed;
    }
    if (entries.empty()) {
        // Nothing is owed: there is nothing to do, and nothing failed.
        std::printf("%s\n",
            QStringLiteral("No hay QSOs pendientes: todos tienen QSL_SENT=Y").toUtf8().constData());
        return kExitOk;
    }

    // The overrides go into a copy that is written back to the design in memory only, so the
    // project file keeps its own options.
    zavazo::BoxOptions boxOptions = design.boxOptions();
    if (options.perCard)
        boxOptions.contactsPerCard = *options.perCard;
    if (options.bandShown)
        boxOptions.bandShown = *options.bandShown;
    boxOptions.pseTnx = boxOptions.pseTnx || options.pseTnx;
    boxOptions.slashedZero = boxOptions.slashedZero || options.slashedZero;
    boxOptions.qrCode = boxOptions.qrCode || options.qrCode;
    design.setBoxOptions(boxOptions);

    zavazo::BatchOptions batch;
    batch.swl = options.swl;
    batch.outputFolder = options.out.isEmpty() ? folder.outputFolder() : options.out;
    // With --pdf-only no card is kept, so the output folder is not created.
    if (!options.pdfOnly && !QDir().mkpath(batch.outputFolder)) {
        std::fprintf(
            stderr, "No se puede crear la carpeta %s\n", batch.outputFolder.toUtf8().constData());
        return kExitFailed;
    }
    // More workers than cores only adds a card's worth of memory per worker.
    const int cores = std::max(1, QThread::idealThreadCount());
    // For example, with 8 cores no --jobs gives 8, --jobs 50 is capped at 32 and --jobs 3 stays 3;
    // an idealThreadCount below 1 counts as one core.
    batch.jobs = std::min(options.jobs > 0 ? options.jobs : cores, 4 * cores);
    const bool terminal = isatty(fileno(stderr));
    // total counts cards, not contacts: with several contacts per card it is the number of groups
    // BatchCards makes, matching the positions the progress reports.
    const int total = boxOptions.contactsPerCard == 1
        ? static_cast<int>(entries.size())
        : static_cast<int>(zavazo::BatchCards(entries, boxOptions.contactsPerCard).size());
    if (terminal) {
        // \r goes back to the start of the line and \033[K clears what a longer earlier name left,
        // so each card overwrites the last line; only a terminal gets this.
        batch.progress = [total](int position, const QString& fileName) {
            std::fprintf(
                stderr, "\r%d/%d %s\033[K", position, total, fileName.toUtf8().constData());
            std::fflush(stderr);
        };
    }

    // Copied before batch is moved into RunBatchToPdf, since the mailing at the end still needs
    // the folder.
    const QString outputFolder = batch.outputFolder;
    zavazo::PrintResult printed;
    if (options.pdf.isEmpty()) {
        printed.batch = zavazo::RunBatch(design, renderer, entries, kind, platform, batch);
    } else {
        zavazo::PrintOptions print;
        print.pdfPath = QFileInfo(options.pdf).absoluteFilePath();
        print.layout = options.layout;
        print.keepCards = !options.pdfOnly;
        printed = zavazo::RunBatchToPdf(
            design, renderer, entries, kind, platform, std::move(batch), print);
    }
    const zavazo::BatchResult& result = printed.batch;
    // Ends the progress line so the messages that follow start on a fresh one; with total 0
    // nothing was printed.
    if (terminal && total > 0)
        std::fputc('\n', stderr);
    for (const QString& failure : result.failures)
        std::fprintf(stderr, "No se pudo guardar la QSL %s\n", failure.toUtf8().constData());
    if (!result.pictureWarning.isEmpty())
        std::fprintf(stderr, "%s\n", result.pictureWarning.toUtf8().constData());
    if (!result.syncError.isEmpty())
        std::fprintf(stderr, "%s\n", result.syncError.toUtf8().constData());

    if (!result.redrawFailure.isEmpty())
        platform.error(result.redrawFailure);
    // A stopped batch fails without a report or mailing, after its failures and warnings have been
    // printed.
    if (result.stopped)
        return kExitFailed;
    std::printf("%s\n", result.report().toUtf8().constData());
    if (printed.pdfWritten) {
        std::printf("PDF guardado en: %s\n",
            QFileInfo(options.pdf).absoluteFilePath().toUtf8().constData());
    } else if (!printed.pdfError.isEmpty()) {
        std::fprintf(stderr, "%s\n", printed.pdfError.toUtf8().constData());
    }
    const bool pdfMissing = !options.pdf.isEmpty() && !printed.pdfWritten;
    // made needs no failed card, no sync error and, with --pdf, a written PDF; the warnings
    // printed above do not count against it.
    const bool made = result.failed == 0 && result.syncError.isEmpty() && !pdfMissing;
    // Mailing runs even when made is false, unless the batch aborted, and takes the design's call
    // where the email-only path takes the log's station call; both must succeed for 0.
    if (options.mail.email && !result.aborted) {
        const int mailed = zavazo::MailLogCards(folder, options.mail, entries, kind, outputFolder,
            designCall, boxOptions.contactsPerCard);
        return made && mailed == kExitOk ? kExitOk : kExitFailed;
    }
    return made ? kExitOk : kExitFailed;
}
