// Build tool: writes the manual page of a headless command from its own --help, in Spanish
// as the help is: the usage lines one per line under SINOPSIS, the text under DESCRIPCIÓN,
// each option as a tagged paragraph under OPCIONES, the exit codes ("Salida: ...") under
// ESTADO DE SALIDA.
//
//   help_to_man COMMAND SUMMARY VERSION OUTPUT.1 [SEE_ALSO...]
//
// The help's layout: "Uso:" and its indented lines up to a blank line; paragraphs of text;
// option lines "  --name    text" with their continuation lines indented further, in
// groups that a line ending in ":" may head.

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

// A text as roff reads it literally: backslashes and hyphens escaped, and no line that
// starts with a control character.
QString Roff(QString text)
{
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    if (text.startsWith(u'.') || text.startsWith(u'\''))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

QString MonthYear(const QDate& date)
{
    static const char* const months[] = { "enero", "febrero", "marzo", "abril", "mayo", "junio",
        "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre" };
    return QString::fromUtf8(months[date.month() - 1]) + QStringLiteral(" de ")
        + QString::number(date.year());
}

// The build's date: SOURCE_DATE_EPOCH when set, so that a rebuild gives the same page.
QDate BuildDate()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).date() : QDate::currentDate();
}

struct Option {
    QString tag;
    QStringList text;
};

struct Group {
    QString heading;
    QList<Option> options;
};

QString ManPage(const QString& command, const QString& summary, const QString& version,
    const QString& help, const QStringList& seeAlso)
{
    static const QRegularExpression optionLine(QStringLiteral("^  (-\\S.*?)(?:\\s{2,}(\\S.*))?$"));
    const QStringList lines = help.split(u'\n');
    QStringList synopsis;
    QList<QStringList> paragraphs;
    QList<Group> groups;
    QString exitStatus;
    qsizetype i = 0;
    if (!lines.isEmpty() && lines[0].trimmed() == QStringLiteral("Uso:")) {
        // The help's own indentation goes; that of the continued lines stays.
        for (i = 1; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i)
            synopsis.append(
                lines[i].mid(2).trimmed().isEmpty() ? QString() : QString(lines[i]).remove(0, 2));
    }
    QStringList paragraph;
    const auto endParagraph = [&] {
        if (paragraph.isEmpty())
            return;
        if (paragraph.first().startsWith(QStringLiteral("Salida:")))
            exitStatus = paragraph.join(u' ').mid(7).trimmed();
        else
            paragraphs.append(paragraph);
        paragraph.clear();
    };
    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QRegularExpressionMatch option = optionLine.match(line);
        if (line.trimmed().isEmpty()) {
            endParagraph();
        } else if (option.hasMatch()) {
            endParagraph();
            if (groups.isEmpty())
                groups.append(Group {});
            Group& group = groups.last();
            // A line of option names ending in a comma goes on in the next.
            if (!group.options.isEmpty() && group.options.last().text.isEmpty()
                && group.options.last().tag.endsWith(u','))
                group.options.last().tag += u' ' + option.captured(1);
            else
                group.options.append(Option { option.captured(1), {} });
            if (!option.captured(2).isEmpty())
                groups.last().options.last().text.append(option.captured(2));
        } else if (line.startsWith(QStringLiteral("    ")) && !groups.isEmpty()
            && !groups.last().options.isEmpty() && paragraph.isEmpty()) {
            groups.last().options.last().text.append(line.trimmed());
        } else if (!line.startsWith(u' ') && line.trimmed().endsWith(u':') && i + 1 < lines.size()
            && optionLine.match(lines[i + 1]).hasMatch()) {
            endParagraph();
            groups.append(Group { line.trimmed().chopped(1), {} });
        } else {
            paragraph.append(line.trimmed());
        }
    }
    endParagraph();

    QString page;
    const auto out = [&page](const QString& text) { page += text + u'\n'; };
    out(QStringLiteral(".TH %1 \"1\" \"%2\" \"ZA VAZo %3\" \"Órdenes de usuario\"")
            .arg(command.toUpper(), MonthYear(BuildDate()), version));
    out(QStringLiteral(".nh"));
    out(QStringLiteral(".SH NOMBRE"));
    out(Roff(command) + QStringLiteral(" \\- ") + Roff(summary));
    if (!synopsis.isEmpty()) {
        out(QStringLiteral(".SH SINOPSIS"));
        out(QStringLiteral(".nf"));
        for (const QString& line : synopsis)
            out(Roff(line));
        out(QStringLiteral(".fi"));
    }
    out(QStringLiteral(".SH DESCRIPCIÓN"));
    out(Roff(summary.left(1).toUpper() + summary.mid(1)) + u'.');
    for (const QStringList& text : paragraphs) {
        out(QStringLiteral(".PP"));
        for (const QString& line : text)
            out(Roff(line));
    }
    if (!groups.isEmpty()) {
        out(QStringLiteral(".SH OPCIONES"));
        for (const Group& group : groups) {
            if (!group.heading.isEmpty())
                out(QStringLiteral(".SS \"%1\"").arg(Roff(group.heading)));
            for (const Option& option : group.options) {
                out(QStringLiteral(".TP"));
                out(QStringLiteral("\\fB%1\\fR").arg(Roff(option.tag)));
                for (const QString& line : option.text)
                    out(Roff(line));
            }
        }
    }
    if (!exitStatus.isEmpty()) {
        out(QStringLiteral(".SH ESTADO DE SALIDA"));
        out(Roff(exitStatus));
    }
    if (!seeAlso.isEmpty()) {
        out(QStringLiteral(".SH VÉASE TAMBIÉN"));
        for (qsizetype k = 0; k < seeAlso.size(); ++k)
            out(QStringLiteral(".BR %1 (1)%2")
                    .arg(Roff(seeAlso[k]), k + 1 < seeAlso.size() ? "," : ""));
    }
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "uso: help_to_man ORDEN RESUMEN VERSIÓN SALIDA.1 [VÉASE...]\n");
        return 2;
    }
    QProcess help;
    help.start(args[1], { QStringLiteral("--help") });
    if (!help.waitForFinished(60000) || help.exitStatus() != QProcess::NormalExit
        || help.exitCode() != 0) {
        std::fprintf(stderr, "help_to_man: %s --help falló\n", qPrintable(args[1]));
        return 1;
    }
    const QString command = QFileInfo(args[1]).fileName();
    const QString page = ManPage(
        command, args[2], args[3], QString::fromUtf8(help.readAllStandardOutput()), args.mid(5));
    QFile file(args[4]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(page.toUtf8()) < 0) {
        std::fprintf(stderr, "help_to_man: no se pudo escribir %s\n", qPrintable(args[4]));
        return 1;
    }
    return 0;
}
