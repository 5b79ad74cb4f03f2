#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "files/SystemError.h"

using namespace zavazo;

// Every reason the system can give reads in Spanish: no error number brings the C library's
// English text into a Spanish message.
TEST(SystemError, NoReasonIsTheSystemsEnglish)
{
    for (int errnum = 1; errnum < 134; ++errnum) {
        const QString text = SystemErrorText(errnum);
        const QString english = QString::fromLocal8Bit(std::strerror(errnum));
        SCOPED_TRACE(english.toStdString());
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(english, Qt::CaseInsensitive)) << text.toStdString();
    }
    EXPECT_EQ(SystemErrorText(ENOSPC), "No queda espacio en el disco");
    EXPECT_EQ(SystemErrorText(9999), QString::fromUtf8("Error del sistema número 9999"));
}

// A file's failure is named by the system's reason, never by Qt's English text.
TEST(SystemError, FileFailuresReadInSpanish)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile missing(dir.filePath("falta/log.adi"));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileErrorText(missing), "No existe el archivo o la carpeta");
    EXPECT_EQ(FileErrorText(missing, 0), "No se pudo abrir el archivo");
}
