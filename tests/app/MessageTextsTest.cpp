#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/LogSelection.h"
#include "design/Numbers.h"
#include "files/InputFile.h"
#include "qso/BatchEngine.h"
#include "qso/ImportSummary.h"
#include "qso/LogEntry.h"

using namespace zavazo;

namespace {

// One statement of the sources with text in it: its string literals in order, each stretch
// of code between two of them written as "X" (so "¿Guarda los cambios en " + name + "?"
// reads "¿Guarda los cambios en X?").
struct Statement {
    QString file;
    int line = 0;
    QString text = {};
    // Character literals alone are code (c == u'?'), not a text.
    bool hasString = false;
};

// The statements of one C++ file that hold string or character literals (a message may end
// in u'?'). Comments are skipped; raw strings are read as literals.
std::vector<Statement> StatementsOf(const QString& file, const QString& source)
{
    std::vector<Statement> found;
    Statement current { file };
    bool codeSinceLiteral = false;
    int line = 1;
    const qsizetype n = source.size();
    const auto finish = [&] {
        if (current.hasString)
            found.push_back(current);
        current = Statement { file };
        codeSinceLiteral = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
            continue;
        }
        if (c == u'/' && i + 1 < n && source[i + 1] == u'/') {
            while (i < n && source[i] != u'\n')
                ++i;
            --i;
            continue;
        }
        if (c == u'/' && i + 1 < n && source[i + 1] == u'*') {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            line += int(source.mid(i, end - i).count(u'\n'));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            QString literal;
            const bool raw = c == u'"' && i > 0 && source[i - 1] == u'R';
            if (raw) {
                const qsizetype open = source.indexOf(u'(', i);
                const QString close = u')' + source.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = source.indexOf(close, open);
                literal = source.mid(open + 1, end - open - 1);
                i = end + close.size() - 1;
            } else {
                for (++i; i < n && source[i] != c; ++i) {
                    if (source[i] == u'\\' && i + 1 < n) {
                        ++i;
                        literal += source[i] == u'n' ? QChar(u'\n')
                            : source[i] == u'r'      ? QChar(u'\r')
                            : source[i] == u't'      ? QChar(u'\t')
                                                     : source[i];
                        continue;
                    }
                    literal += source[i];
                }
            }
            if (current.text.isEmpty())
                current.line = line;
            else if (codeSinceLiteral)
                current.text += u'X';
            current.text += literal;
            current.hasString = current.hasString || c == u'"';
            line += int(literal.count(u'\n'));
            codeSinceLiteral = false;
            continue;
        }
        if (c == u';' || c == u'{' || c == u'}') {
            finish();
            continue;
        }
        // A comma right after a text ends it as well: a table's entries ({ "a", "b" }) and a
        // call's arguments are texts of their own.
        if (c == u',' && !current.text.isEmpty() && !codeSinceLiteral) {
            finish();
            continue;
        }
        if (!c.isSpace() && c != u'+' && c != u'(' && c != u')' && c != u',')
            codeSinceLiteral = true;
    }
    finish();
    return found;
}

std::vector<Statement> SourceStatements()
{
    std::vector<Statement> all;
    QDirIterator files(QStringLiteral(ZAVAZO_SOURCE_DIR),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = path.mid(qsizetype(sizeof(ZAVAZO_SOURCE_DIR)));
        for (Statement& s : StatementsOf(relative, QString::fromUtf8(file.readAll())))
            all.push_back(std::move(s));
    }
    return all;
}

// A question or exclamation closes with its mark after a word, a number or a placeholder.
int ClosingMarks(const QString& text, QChar mark)
{
    static const QRegularExpression before(QStringLiteral("[\\p{L}\\p{N}%)\"»X]$"));
    int count = 0;
    for (qsizetype i = text.indexOf(mark); i >= 0; i = text.indexOf(mark, i + 1)) {
        const bool closes = i + 1 == text.size() || text[i + 1].isSpace() || text[i + 1] == u'X';
        if (closes && text.left(i).contains(before))
            ++count;
    }
    return count;
}

struct Rule {
    const char* fault;
    std::function<bool(const QString&)> breaks;
};

const std::vector<Rule>& Rules()
{
    static const auto matches = [](const char* pattern) {
        return [re = QRegularExpression(QString::fromUtf8(pattern))](
                   const QString& text) { return text.contains(re); };
    };
    static const std::vector<Rule> table = {
        { "a question without its opening \"¿\"",
            [](const QString& text) {
                // MIME encoded words ("=?UTF-8?B?...?=") are no questions.
                return !text.contains(QStringLiteral("=?"))
                    && ClosingMarks(text, u'?') > int(text.count(u'¿'));
            } },
        { "an exclamation without its opening \"¡\"",
            [](const QString& text) { return ClosingMarks(text, u'!') > int(text.count(u'¡')); } },
        { "\"Imágen\" is written \"Imagen\"", matches("[Ii]mágen(?!es)") },
        { "misspelt Spanish (\"Seleccione\", \"estandarizado\", \"si no\")",
            matches("\\b(Selecte|Selectar|DesSelectar|estandatizado|standarizado|sino)\\b") },
        { "a count with its noun always in the plural (\"1 QSLs\")",
            matches("(^|\\s)(%\\d|X) QS[LO]s\\b") },
        { "English where a Spanish word exists",
            matches("\\b(developers|BetaTesters|Exchange|header)\\b") },
    };
    return table;
}

// Lines that stay as they are on purpose, with the reason.
struct Kept {
    const char* file;
    const char* text;
    const char* reason;
};
const Kept kKept[] = {
    { "qso/ExternalRequest.cpp", "Pedido de QSL externa sin header!",
        "the debug log's lines stay byte for byte what users already search for" },
    { "qso/ExternalRequest.cpp", "Pedido de QSL externa le faltan datos!",
        "the debug log's lines stay byte for byte what users already search for" },
};

bool IsKept(const Statement& s)
{
    for (const Kept& k : kKept) {
        if (s.file == QLatin1String(k.file) && s.text == QString::fromUtf8(k.text))
            return true;
    }
    return false;
}

// Every text of the sources against the rules of written Spanish the program keeps: the
// questions and exclamations open with their marks, no misspelt words, counts agree with
// their nouns, no English where a Spanish word exists.
TEST(MessageTexts, EveryTextInTheSourcesReadsRight)
{
    const std::vector<Statement> statements = SourceStatements();
    // The scan reads the messages as the user sees them (a sanity check on the reader).
    for (const char* known : { "Sale de ZA VAZo?", "Guarda los cambios en X?",
             "¿Enviar la QSL por e-mail a %1?", "Nueva QSL ...", "Aborta el proceso?" }) {
        const QString text = QString::fromUtf8(known);
        ASSERT_TRUE(std::any_of(statements.begin(), statements.end(), [&](const Statement& s) {
            return s.text.contains(text);
        })) << known;
    }

    QStringList faults;
    for (const Statement& s : statements) {
        if (IsKept(s))
            continue;
        for (const Rule& rule : Rules()) {
            if (rule.breaks(s.text)) {
                faults.append(QStringLiteral("%1:%2: %3: %4")
                                  .arg(s.file)
                                  .arg(s.line)
                                  .arg(QString::fromUtf8(rule.fault), s.text));
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The rules catch what they are for, and leave alone what reads right.
TEST(MessageTexts, RulesTellRightFromWrong)
{
    struct Case {
        const char* text;
        bool right;
    };
    const Case cases[] = {
        { "¿Sale de ZA VAZo?", true },
        { "Sale de ZA VAZo?", false },
        { "¿Guarda los cambios en X?", true },
        { "Guarda los cambios en X?", false },
        { "X ya existe, ¿sobregraba?", true },
        { "X ya existe, sobregraba?", false },
        { "¡QSL X guardada!\n\n¿Desea verla?", true },
        { "QSL: X Guardada! \n\nDesea verla?", false },
        { "Falta la fecha!", false },
        { "SELECT id FROM cards WHERE contact = ?", true },
        { "=?UTF-8?B?X?=", true },
        { "Elegir Imagen", true },
        { "Elegir Imágen", false },
        { "Imágenes (*.jpg)", true },
        { "Se hicieron %1 QSLs", false },
        { "Logger: X con X QSOs", false },
        { "Hacer QSLs", true },
        { " QSOX QSOs", true }, // n == 1 ? " QSO" : " QSOs"
        { "Contest: X Exchange: X", false },
        { "debe tener una relación aproximada de 1,55; si no, queda deformada", true },
        { "debe tener una relación aproximada de 1.55, sino queda deformada", false },
    };
    for (const Case& c : cases) {
        bool right = true;
        for (const Rule& rule : Rules())
            right = right && !rule.breaks(QString::fromUtf8(c.text));
        EXPECT_EQ(right, c.right) << c.text;
    }
}

// The texts made at run time with numbers in them: counts agree with their nouns, a log
// that names no program says so, decimals carry a comma.
TEST(MessageTexts, NumbersReadAsInSpanish)
{
    BatchResult one;
    one.made = 1;
    BatchResult two;
    two.made = 2;
    const std::pair<QString, const char*> cases[] = {
        { one.report(), "Se hizo 1 QSL" },
        { two.report(), "Se hicieron 2 QSLs" },
        { BatchResult().report(), "Se hicieron 0 QSLs" },
        { LoggerCaption(QString(), 54), "Logger: desconocido con 54 QSOs" },
        { LoggerCaption(QStringLiteral("  "), 1), "Logger: desconocido con 1 QSO" },
        { LoggerCaption(QStringLiteral("N1MM"), 2), "Logger: N1MM con 2 QSOs" },
        { LogSelection::countCaption(1, 1, 1), "1 QSO · 1 seleccionado" },
        { LogSelection::countCaption(2, 438, 12), "2 de 438 QSOs · 12 seleccionados" },
        { LogSelection::countCaption(12866, 12866, 1500),
            "12\u00A0866 QSOs · 1\u00A0500 seleccionados" },
        { ImportSummaryLine(ImportSummary { 1, 0, 0, 0 }), "1 QSO" },
        { FileSizeText(1536), "1,5 KB" },
        { DecimalText(1.55, 2), "1,55" },
        { CountedText(1, u"QSL", u"QSLs"), "1 QSL" },
    };
    for (const auto& [made, expected] : cases)
        EXPECT_EQ(made, QString::fromUtf8(expected));
}

} // namespace
